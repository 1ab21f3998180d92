#pragma once
// One tile of the daily reward calendar: shows its reward and pays it when clicked.
// Children by position: 0 day number, 1 reward icon, 2 amount, 3 car label.
#include "game/rewards/daily_rewards_manager.h"
#include "platform/engine/component.h"

namespace trelvona {

class Text;
class Image;

class Day : public Component {
  TRELVONA_COMPONENT(Day)
 public:
  int rewardAmount = 1;
  DailyRewardsManager* dailyRewardsManager = nullptr;
  DailyRewardsManager::RewardType rewardType = DailyRewardsManager::RewardType::Money;
  Text* moneyText = nullptr;
  Text* goldText = nullptr;
  bool isCarReward = false;
  Text* dayCountText = nullptr;
  Text* rewardText = nullptr;
  Text* carRewardText = nullptr;
  Image* rewardImage = nullptr;

  void Describe(Fields& f) override;
  void Set();
  void OnClickedButton();
};

}  // namespace trelvona
