#pragma once
// One tile of the daily reward calendar: shows its reward and pays it when clicked.
// Children by position: 0 day number, 1 reward icon, 2 amount, 3 car label.
#include "game/rewards/daily_rewards_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;
class Image;

class Day : public Component {
  TRELVONA_COMPONENT(Day)
 public:
  int rewardAmount = 1;
  Ref<DailyRewardsManager> dailyRewardsManager;
  DailyRewardsManager::RewardType rewardType = DailyRewardsManager::RewardType::Money;
  Ref<Text> moneyText;
  Ref<Text> goldText;
  bool isCarReward = false;
  Ref<Text> dayCountText;
  Ref<Text> rewardText;
  Ref<Text> carRewardText;
  Ref<Image> rewardImage;

  void Describe(Fields& f) override;
  void Set();
  void OnClickedButton();
};

}  // namespace trelvona
