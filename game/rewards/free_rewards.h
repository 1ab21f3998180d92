#pragma once
// One-time money for visiting the maker's photo and video pages, and the rate-us dialog
// whose four- and five-star ratings lead to the store listing.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Text;

class freeRewards : public Component {
  TRELVONA_COMPONENT(freeRewards)
 public:
  static constexpr int kPageReward = 5000;

  Ref<Button> instagram;
  Ref<Button> youtube;
  Ref<Button> rateUsButton;
  Ref<Text> moneyText;
  Ref<GameObject> ratingBarParent;
  Color ratingBarColor{1, 0.8f, 0, 1};
  Ref<Button> submit;
  Ref<GameObject> panel;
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
