#pragma once
// One-time money for visiting the maker's photo and video pages, and the rate-us dialog
// whose four- and five-star ratings lead to the store listing.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Button;
class Text;

class freeRewards : public Component {
  TRELVONA_COMPONENT(freeRewards)
 public:
  static constexpr int kPageReward = 5000;

  Button* instagram = nullptr;
  Button* youtube = nullptr;
  Button* rateUsButton = nullptr;
  Text* moneyText = nullptr;
  GameObject* ratingBarParent = nullptr;
  Color ratingBarColor{1, 0.8f, 0, 1};
  Button* submit = nullptr;
  GameObject* panel = nullptr;
  int ratingBarCount = 0;

  void Describe(Fields& f) override;
  void Start() override;

  void Instagram();
  void Youtube();
  void RateUs();
  void RatingBar(int count);
  void Submit();
  void CheckFreeRewards();

 private:
  void PageReward(std::string_view key, Button* button, const std::string& page);
  void Open(const std::string& page);
};

}  // namespace trelvona
