#pragma once
// One mission entry: a target on one of the profile's mission counters, and a money
// and/or gold reward collected once when the counter reaches it.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Text;

class MissionsInfo : public Component {
  TRELVONA_COMPONENT(MissionsInfo)
 public:
  std::string name;  // the counter's key
  int amount = 0;
  Ref<Button> collect;
  Ref<GameObject> goldIcon;
  Ref<GameObject> moneyIcon;
  Ref<Text> goldText;
  Ref<Text> moneyText;
  std::string prefsName;
  Ref<Text> countText;
  bool money = false;
  Ref<Text> moneyT;
  Ref<Text> goldT;
  bool gold = false;
  int rewardAmount = 0;

  static Color InProgressColor() { return Color::FromBytes(144, 144, 144, 255); }
  static Color GreenColor() { return Color::FromBytes(56, 169, 118, 255); }
  static Color AmberColor() { return Color::FromBytes(250, 174, 42, 255); }

  void Describe(Fields& f) override;
  void Start() override;
  void CheckMission();
  void Collect();

  int Progress() const;
  bool Collected() const;
  // Shows the currency icons and amount labels of the reward.
  void ShowRewardLabels() const;

 private:
  void ShowCaption(int shown, int hidden) const;
  void WhitenCaptions() const;
};

// The collect button's state and colour.
void SetCollectButton(Button* button, bool usable, const Color& color);

}  // namespace trelvona
