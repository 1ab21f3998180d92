/*
 * Plays a level, opens one of its end panels and checks the money, texts, level keys and ads that
 * follow. Play stores the mode and level index and loads the city, Show opens a panel and runs one
 * frame so that its opening logic takes effect, and FinishVideo plays the part of the ad SDK. The
 * loader and the ads object are made once in SetUp, while each load rebuilds the city, so panel
 * pointers have to be fetched again after it.
 */
#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/levels/drift_mode_canvas.h"
#include "game/levels/level_completed_menu.h"
#include "game/levels/pause_menu.h"
#include "game/levels/reward_controller.h"
#include "game/services/ads_manager.h"
#include "platform/engine/ui/button.h"
#include "tests/levels/levels_fixture.h"

namespace trelvona {
namespace {

// A city with the reward amounts, both level-end panels (inactive until a rule shows
// them), the pause panel and the drift result canvas; the ad SDK is driven by hand.
class LevelEndTest : public LevelsFixture {
 protected:
  // The hand-driven ads are installed before the ADSManager is created, so the manager meets them
  // from its first call.
  void SetUp() override {
    LevelsFixture::SetUp();
    UseHandDrivenAds();
    loader = AddLoader();
    GameObject* adsObject = engine.CreateObject("ADSManager");
    adsObject->AddComponent<ADSManager>();
    for (int city : {1, 2}) scenes[city] = [this](Engine& e, auto& roots) { BuildCity(e, roots); };
  }

  void BuildCity(Engine& e, std::vector<std::unique_ptr<GameObject>>& roots) {
    GameObject* rewardsObject = Child(roots, e, "RewardController");
    auto* r = rewardsObject->AddComponent<RewardController>();
    // A win pays the family's start amount plus the level index times its increase: Parking index
    // 4 gives 200 + 4 * 20 = 280. The amounts differ between families, so paying from the wrong
    // one shows.
    r->parkingStartReward = 200;
    r->parkingIncreaseAmount = 20;
    r->parkourStartReward = 300;
    r->parkourIncreaseAmount = 30;
    r->driftStartReward = 400;
    r->driftIncreaseAmount = 40;
    r->checkpointStartReward = 350;
    r->checkpointIncreaseAmount = 35;
    GameObject* hud = Child(roots, e, "Hud");
    GameObject* success = Child(roots, e, "LevelCompleted", nullptr, false);
    GameObject* failure = Child(roots, e, "LevelFailed", nullptr, false);
    // Success and failure use the same component with the same references, so what differs is the
    // object it sits on. Only the success panel is given texts and a reward button below.
    auto menu = [&](GameObject* panel) {
      auto* m = panel->AddComponent<LevelCompletedMenu>();
      m->rewardController = rewardsObject;
      m->canvas = hud;
      m->levelFailed = failure;
      m->levelCompletedMenu = success;
      return m;
    };
    auto* s = menu(success);
    s->completedLevelText = Child(roots, e, "CompletedText", success)->AddComponent<Text>();
    s->rewardText = Child(roots, e, "RewardText", success)->AddComponent<Text>();
    s->rewardButton = Child(roots, e, "DoubleReward", success)->AddComponent<Button>();
    menu(failure);
    GameObject* pause = Child(roots, e, "PausePanel", nullptr, false);
    auto* p = pause->AddComponent<PauseMenu>();
    p->skipLevel = Child(roots, e, "SkipLevel", pause)->AddComponent<Button>();
    p->restart = Child(roots, e, "Restart", pause)->AddComponent<Button>();
    GameObject* drift = Child(roots, e, "DriftModeCanvas", nullptr, false);
    drift->AddComponent<DriftModeCanvas>()->driftCompletedLevel = Child(roots, e, "Line", drift)->AddComponent<Text>();
  }

  // Only for modes that have levels, since a mode without a row fails the assertion. That
  // assertion leaves Play alone and the calling test runs on, so FreeDrive and multiplayer are
  // stored by hand instead.
  void Play(const std::string& mode, int index, int city) {
    secure().SetString(keys::kGameMode, mode);
    auto* row = RewardController::RowFor(mode);
    ASSERT_NE(row, nullptr);
    secure().SetInt(keys::LevelID(row->family), index);
    Load(city);
  }

  GameObject* Show(const std::string& panel) {
    GameObject* o = FindAny("/" + panel);
    o->SetActive(true);
    engine.Tick(kFrame);
    return o;
  }
  LevelCompletedMenu* Success() { return FindAny("/LevelCompleted")->GetComponent<LevelCompletedMenu>(); }
  int Money() { return secure().GetInt(keys::kMoney, 0); }

  // The rewarded video now showing closes, with or without its reward; its answer comes
  // a second of real time later.
  void FinishVideo(bool rewarded) {
    // The reward has to arrive before the close, so that it is known when the video's result is
    // worked out. The 1.2 seconds then outlast the one-second wait for the answer.
    if (rewarded) hand.events.rewardedVideoRewarded.Emit(AdPlacement{});
    hand.events.rewardedVideoClosed.Emit();
    Run(1.2f, kFrame);
  }

  SceneLoader* loader = nullptr;
};

TEST_F(LevelEndTest, ASuccessPaysItsLevelOnceAndDoublesOnceThroughTheVideo) {
  secure().SetInt(keys::kMoney, 1000);
  Play("Parking", 4, 1);
  Show("LevelCompleted");
  LevelCompletedMenu* menu = Success();
  // 1000 to start with plus 280 for the fifth level.
  EXPECT_EQ(Money(), 1280);
  EXPECT_EQ(menu->completedLevelText->text, "Completed: 5/100");
  EXPECT_EQ(menu->rewardText->text, "280");
  EXPECT_FALSE(FindAny("/Hud")->activeSelf()) << "the in-level canvas hides";

  // Hidden and shown again within the same scene: no second payment.
  FindAny("/LevelCompleted")->SetActive(false);
  Show("LevelCompleted");
  EXPECT_EQ(Money(), 1280);

  menu->DoubleReward();
  FinishVideo(false);
  EXPECT_EQ(Money(), 1280) << "a video closed early pays nothing";
  EXPECT_TRUE(menu->rewardButton->interactable);

  menu->DoubleReward();
  FinishVideo(true);
  // The doubling adds the level's 280 once more, 1280 + 280 = 1560, and the text shows the win's
  // total of 560.
  EXPECT_EQ(Money(), 1560);
  EXPECT_EQ(menu->rewardText->text, "560");
  EXPECT_FALSE(menu->rewardButton->interactable);

  // The method is called directly, past the disabled button, and a reward is emitted again, so it
  // is the menu itself that has to refuse a second doubling.
  menu->DoubleReward();
  FinishVideo(true);
  EXPECT_EQ(Money(), 1560) << "one doubling per win";
}

TEST_F(LevelEndTest, EachFamilyPaysFromItsOwnAmountsAndShowsItsOwnCount) {
  struct Case {
    const char* mode;
    int city, index, reward;
    const char* completed;
  };
  // Night modes pay from the same amounts as their day family but have their own level totals.
  // DriftNight index 3 pays 400 + 3 * 40 = 520 and counts out of 15, where the day mode counts out
  // of 20.
  const Case cases[] = {
      {"Parkour", 1, 0, 300, "Completed: 1/30"},      {"Checkpoint", 1, 2, 420, "Completed: 3/20"},
      {"Drift", 1, 19, 1160, "Completed: 20/20"},     {"ParkingNight", 2, 9, 380, "Completed: 10/50"},
      {"ParkourNight", 2, 1, 330, "Completed: 2/20"}, {"CheckpointNight", 2, 14, 840, "Completed: 15/15"},
      {"DriftNight", 2, 3, 520, "Completed: 4/15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    secure().SetInt(keys::kMoney, 0);
    Play(c.mode, c.index, c.city);
    Show("LevelCompleted");
    EXPECT_EQ(Money(), c.reward);
    EXPECT_EQ(Success()->completedLevelText->text, c.completed);
  }
  // Outside the level families the panel pays nothing and keeps its texts.
  secure().SetInt(keys::kMoney, 0);
  secure().SetString(keys::kGameMode, "FreeDrive");
  Load(1);
  Show("LevelCompleted");
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(Success()->completedLevelText->text, "");
}

TEST_F(LevelEndTest, TheFailurePanelShowsAnInterstitialOnOpeningAndOnLeavingForTheMenu) {
  Play("ParkingNight", 2, 2);
  // Counted after the load, so that ads shown on the way into the level don't matter.
  int before = hand.interstitialShows;
  GameObject* failed = Show("LevelFailed");
  EXPECT_EQ(hand.interstitialShows, before + 1);
  EXPECT_EQ(Money(), 0) << "a failure pays nothing";
  // The first ad is closed before leaving asks for the second.
  hand.events.interstitialClosed.Emit();
  failed->GetComponent<LevelCompletedMenu>()->MainMenu();
  EXPECT_EQ(hand.interstitialShows, before + 2);
  Run(6, kFrame);
  EXPECT_EQ(ActiveIndex(), 0);
}

TEST_F(LevelEndTest, NextLevelAndSkipLevelRaiseTheKeysOfThePlayedFamily) {
  Play("Parking", 4, 1);
  // The unlock counter is set apart from the level played, so the two keys can be told apart: a
  // skip takes the counter from 9 to 10 and the level from 4 to 5.
  secure().SetInt(keys::kParkingLevelNum, 9);
  Show("LevelCompleted");
  Success()->SkipLevel();
  FinishVideo(false);
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelNum, 0), 9) << "no reward, no skip";
  Success()->SkipLevel();
  FinishVideo(true);
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelNum, 0), 10);
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelID, 0), 5);
  Run(6, kFrame);
  EXPECT_EQ(ActiveIndex(), 1);

  Show("LevelCompleted");
  Success()->NextLevel();
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelID, 0), 6);
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelNum, 0), 10) << "next level unlocks nothing";
  Run(6, kFrame);

  // A day family's keys are not touched from the night city.
  Load(2);
  // The stored mode is still "Parking" while the night city is loaded. The two don't match, so
  // NextLevel has to leave the index at 6.
  Show("LevelCompleted");
  Success()->NextLevel();
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelID, 0), 6);
}

TEST_F(LevelEndTest, PauseFreezesOfflineOnlyButAlwaysTellsTheHud) {
  Play("Parking", 0, 1);
  auto* pause = FindAny("/PausePanel")->GetComponent<PauseMenu>();
  pause->Pause();
  EXPECT_EQ(engine.time().timeScale, 0);
  EXPECT_EQ(plain().GetInt(keys::kPause, 0), 1);
  EXPECT_TRUE(pause->gameObject()->activeSelf());
  EXPECT_TRUE(pause->skipLevel->interactable);
  pause->Resume();
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_EQ(plain().GetInt(keys::kPause, 0), 0);

  secure().SetString(keys::kGameMode, "MultiplayerMode");
  Load(1);
  // The load replaced the scene, so the earlier pointer can't be used any more.
  pause = FindAny("/PausePanel")->GetComponent<PauseMenu>();
  pause->Pause();
  EXPECT_EQ(engine.time().timeScale, 1) << "online rooms never freeze";
  EXPECT_EQ(plain().GetInt(keys::kPause, 0), 1);
  EXPECT_FALSE(pause->skipLevel->interactable);
  EXPECT_FALSE(pause->restart->interactable);

  secure().SetString(keys::kGameMode, "FreeDriveNight");
  Load(2);
  pause = FindAny("/PausePanel")->GetComponent<PauseMenu>();
  pause->Pause();
  // A mode without levels has nothing to skip but can still be restarted, while an online room
  // allows neither.
  EXPECT_FALSE(pause->skipLevel->interactable);
  EXPECT_TRUE(pause->restart->interactable);
}

TEST_F(LevelEndTest, SkippingFromThePauseMenuUnfreezesAndUnlocks) {
  Play("DriftNight", 3, 2);
  secure().SetInt(keys::kDriftNightLevelNum, 3);
  auto* pause = FindAny("/PausePanel")->GetComponent<PauseMenu>();
  pause->Pause();
  pause->SkipLevel();
  // The game is still frozen at this point. The video's answer counts in real time, so it arrives
  // even with a time scale of 0.
  FinishVideo(true);
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_EQ(secure().GetInt(keys::kDriftNightLevelNum, 0), 4);
  EXPECT_EQ(secure().GetInt(keys::kDriftNightLevelID, 0), 4);
}

TEST_F(LevelEndTest, TheDriftResultCanvasShowsTheLevelAndReloadsByName) {
  Play("Drift", 2, 1);
  GameObject* canvas = Show("DriftModeCanvas");
  auto* drift = canvas->GetComponent<DriftModeCanvas>();
  EXPECT_EQ(drift->driftCompletedLevel->text, "COMPLETED LEVEL 3");
  drift->DriftNextLevel();
  EXPECT_EQ(secure().GetInt(keys::kDriftLevelID, 0), 3);
  // This canvas loads without the loading screen, so 0.2 seconds are enough where the other menus
  // are given 6.
  EXPECT_FALSE(loader->loadingCanvas->activeSelf());
  Run(0.2f, kFrame);
  EXPECT_EQ(ActiveIndex(), 1);
  // The reload built a new, hidden canvas, so it has to be shown again before use.
  Show("DriftModeCanvas")->GetComponent<DriftModeCanvas>()->MainMenu();
  Run(0.2f, kFrame);
  EXPECT_EQ(ActiveIndex(), 0);
}

}  // namespace
}  // namespace trelvona
