/*
 * Handles the end of a level and the way out of it. Start silences the scene, then either pays the
 * level's money or, on the failure panel, shows an interstitial. The game mode in the profile
 * names the family, whose row gives the city and the keys for the played index and the unlock
 * counter. The buttons act on those same keys: a rewarded video doubles the pay or skips ahead,
 * and the next level is reached by reloading the city with a raised index.
 */
#include "game/levels/level_completed_menu.h"

#include "game/core/game_mode_controller.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/levels/level_ads.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
constexpr int kMenuScene = 0;

void ChangeScene(Component& c, int index) {
  // Does nothing when the scene has no loader.
  if (auto* loader = SceneLoader::Instance(c.engine())) loader->ChangeScene(index);
}
}  // namespace

int CurrentCity(const Component& c) {
  Scene* scene = c.gameObject()->scene();
  // An object outside any scene gives -1.
  return scene ? scene->buildIndex() : -1;
}

namespace {
// Whether the city holds a level of the family after the chosen one; without the scene
// setup to ask, the family is taken to go on.
bool HasNextLevel(Component& c, const RewardController::LevelRow& row) {
  auto* setup = c.engine().FindObjectOfType<GameModeController>();
  const auto* levels = setup ? setup->LevelsOf(row.family) : nullptr;
  if (!levels) return true;
  int next = SecurePrefs(c).GetInt(keys::LevelID(row.family), 0) + 1;
  // With 20 levels, index 18 leads to 19 and goes on, while index 19 leads to 20 and ends the
  // family.
  return next < static_cast<int>(levels->size());
}
}  // namespace

void LoadNextLevelOfCurrentFamily(Component& c, bool unlockNext) {
  int city = CurrentCity(c);
  auto& secure = SecurePrefs(c);
  std::string mode = secure.GetString(keys::kGameMode, "");
  const auto* row = RewardController::RowFor(mode);
  // After the family's last level there is nothing to go on to: back to the menu, whose
  // level select shows the whole family won.
  if (row && row->city == city && !HasNextLevel(c, *row)) {
    // Neither the index nor the counter is raised on this way out.
    ChangeScene(c, kMenuScene);
    return;
  }
  ChangeScene(c, city);
  // A mode that is no family, or one of another city, reloads the city without touching any
  // progress.
  if (!row || row->city != city) return;
  if (unlockNext) {
    std::string counter = keys::LevelNum(row->family);
    // Taken when a level is skipped: with counter and index both at 5, both become 6, so the level
    // now played is also open in the level select.
    secure.SetInt(counter, secure.GetInt(counter, 0) + 1);
  }
  std::string index = keys::LevelID(row->family);
  secure.SetInt(index, secure.GetInt(index, 0) + 1);
}

void LevelCompletedMenu::Describe(Fields& f) {
  f.field("completedLevelText", completedLevelText);
  f.field("rewardController", rewardController);
  f.field("rewardText", rewardText);
  f.field("reward", reward);
  f.field("canvas", canvas);
  f.field("parkingSensorSound", parkingSensorSound);
  f.field("levelFailed", levelFailed);
  f.field("rewardButton", rewardButton);
  f.field("nextLevelButton", nextLevelButton);
  f.field("skipLevelButton", skipLevelButton);
  f.field("levelCompletedMenu", levelCompletedMenu);
  f.op("NextLevel", &LevelCompletedMenu::NextLevel);
  f.op("DoubleReward", &LevelCompletedMenu::DoubleReward);
  f.op("SkipLevel", &LevelCompletedMenu::SkipLevel);
  f.op("MainMenu", &LevelCompletedMenu::MainMenu);
  f.op("Restart", &LevelCompletedMenu::Restart);
}

// Which panel is showing decides the path, so the panel has to be active before this runs. Without
// a reward controller there is neither pay nor an interstitial.
void LevelCompletedMenu::Start() {
  if (parkingSensorSound) parkingSensorSound->SetActive(false);
  if (canvas) canvas->SetActive(false);
  if (!rewardController) return;
  if (!IsSuccessPanel()) {
    ShowLevelInterstitial(*this);
    return;
  }
  PayLevelReward();
}

bool LevelCompletedMenu::IsSuccessPanel() const {
  // Checks the whole hierarchy, so a panel under a hidden parent does not count as a win.
  return levelCompletedMenu && levelCompletedMenu->activeInHierarchy();
}

RewardController* LevelCompletedMenu::Rewards() const {
  return rewardController ? rewardController->GetComponent<RewardController>() : nullptr;
}

const RewardController::LevelRow* LevelCompletedMenu::CurrentRow() const {
  // Null when the stored mode is not a level family; the callers then pay nothing.
  return RewardController::RowFor(SecurePrefs(*this).GetString(keys::kGameMode, ""));
}

int LevelCompletedMenu::PlayedIndex(const RewardController::LevelRow& row) const {
  return SecurePrefs(*this).GetInt(keys::LevelID(row.family), 0);
}

void LevelCompletedMenu::PayLevelReward() {
  const auto* row = CurrentRow();
  auto* rewards = Rewards();
  if (!row || !rewards) return;
  int i = PlayedIndex(*row);
  auto& secure = SecurePrefs(*this);
  // Paid straight away, before any button is pressed, so leaving the panel does not lose the
  // money.
  secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + rewards->LevelReward(*row, i));
  // The stored index starts at 0, so index 4 is shown as level 5, followed by the family's suffix.
  if (completedLevelText) completedLevelText->text = "Completed: " + std::to_string(i + 1) + std::string(row->suffix);
  reward = rewards->LevelReward(*row, i);
  if (rewardText) rewardText->text = std::to_string(reward);
}

void LevelCompletedMenu::DoubleReward() {
  // The callback holds this, which relies on ShowLevelRewarded not answering once the caller is
  // gone.
  ShowLevelRewarded(*this, [this](bool rewarded) {
    if (rewarded) GrantDoubledReward();
  });
}

// One doubling per win: a second answer (a double tap before the first video closed)
// pays nothing more.
void LevelCompletedMenu::GrantDoubledReward() {
  if (doubled_) return;
  doubled_ = true;
  if (rewardButton) rewardButton->interactable = false;
  const auto* row = CurrentRow();
  auto* rewards = Rewards();
  if (!row || !rewards) return;
  int amount = rewards->LevelReward(*row, PlayedIndex(*row));
  auto& secure = SecurePrefs(*this);
  // The level was already paid once at the start, so one more amount makes it double: 500 plus 200
  // gave 700, and this gives 900.
  secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + amount);
  reward = amount;
  // The field keeps the single amount and only the label shows the double, 400 for a reward of
  // 200.
  if (rewardText) rewardText->text = std::to_string(2 * reward);
}

// Passes false, so the unlock counter is left alone and only the played index moves on.
void LevelCompletedMenu::NextLevel() { LoadNextLevelOfCurrentFamily(*this, false); }

void LevelCompletedMenu::SkipLevel() {
  ShowLevelRewarded(*this, [this](bool rewarded) {
    // Skipping has to be earned: a video not watched to its reward leaves the player on this
    // panel.
    if (rewarded) LoadNextLevelOfCurrentFamily(*this, true);
  });
}

void LevelCompletedMenu::MainMenu() {
  if (!levelFailed) return;
  ChangeScene(*this, kMenuScene);
  // Leaving from the success panel shows no interstitial here.
  if (levelFailed->activeInHierarchy()) ShowLevelInterstitial(*this);
}

// The played index is not changed, so the same level comes up again.
void LevelCompletedMenu::Restart() { ChangeScene(*this, CurrentCity(*this)); }

}  // namespace trelvona
