#pragma once
// The level-end panels. On the success panel: pays the level's money at once, offers to
// double it and to skip the next level through rewarded videos, and leaves for the next
// level, the same one or the menu. On the failure panel: an interstitial, restart, menu.
#include "game/levels/reward_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Text;

class LevelCompletedMenu : public Component {
  TRELVONA_COMPONENT(LevelCompletedMenu)
 public:
  Ref<Text> completedLevelText;
  Ref<GameObject> rewardController;
  Ref<Text> rewardText;
  int reward = 0;
  Ref<GameObject> canvas;
  Ref<GameObject> parkingSensorSound;
  Ref<GameObject> levelFailed;
  Ref<Button> rewardButton;
  Ref<Button> nextLevelButton;
  Ref<Button> skipLevelButton;
  Ref<GameObject> levelCompletedMenu;

  void Describe(Fields& f) override;
  void Start() override;

  void NextLevel();
  void DoubleReward();
  void SkipLevel();
  void MainMenu();
  void Restart();

 private:
  bool IsSuccessPanel() const;
  // The row of the current mode with its played level index, when the mode is a family.
  const RewardController::LevelRow* CurrentRow() const;
  RewardController* Rewards() const;
  int PlayedIndex(const RewardController::LevelRow& row) const;
  void PayLevelReward();
  void GrantDoubledReward();
  bool doubled_ = false;
};

// Build index of the scene this component is in: 1 day city, 2 night city.
int CurrentCity(const Component& c);
// Loads the current city again after raising the played family's level index, and its
// unlock counter too when `unlockNext`; the family must be one of the current city's.
void LoadNextLevelOfCurrentFamily(Component& c, bool unlockNext);

}  // namespace trelvona
