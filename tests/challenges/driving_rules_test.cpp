/*
 * Checks the three driving challenges, drift, checkpoints and speed cameras, each on a small level
 * built in code. The fixtures' Make steps set up the level data, attach the rule and run one frame
 * so it can start; saved progress a rule reads at start has to be written before that. Some tests
 * drive the car with its real inputs, while others call the rule directly to hit an exact score or
 * moment. Results are read from the panels, the saved counters and the analytics events.
 */
#include <gtest/gtest.h>

#include "game/challenges/checkpoint_system.h"
#include "game/challenges/drift_system.h"
#include "game/challenges/speed_check.h"
#include "game/challenges/speed_check_info.h"
#include "game/levels/checkpoint_level_infos.h"
#include "game/levels/drift_level_infos.h"
#include "game/levels/reward_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "tests/challenges/challenge_fixture.h"

namespace trelvona {
namespace {

// ---- drift ----------------------------------------------------------------------

class DriftTest : public ChallengeFixture {
 protected:
  void Make(int score, float seconds) {
    MakeCity(challenges::kDayCity);
    driftLevels = engine.CreateObject("DriftLevels");
    GameObject* level = engine.CreateObject("Level0", driftLevels);
    // The level's first child stands for its content; when the time runs out the rule hides this
    // child.
    engine.CreateObject("Content", level);
    auto* info = level->AddComponent<DriftLevelInfos>();
    info->levelScore = score;
    info->levelTime = seconds;
    GameObject* root = engine.CreateObject("Drift");
    drift = root->AddComponent<DriftSystem>();
    drift->driftLevels = driftLevels;
    drift->cars = cars;
    drift->inGame = Panel("InGame");
    drift->levelSuccesful = Panel("Success");
    drift->levelFailed = Panel("Failed");
    drift->coefficientText = Label("Coefficient");
    drift->timeleftText = Label("TimeLeft");
    drift->totalDriftScoreInGameText = Label("Score");
    Frames(1);
  }
  GameObject* driftLevels = nullptr;
  DriftSystem* drift = nullptr;
};

// A tick that crosses a tier bound adds the amounts of both tiers. From 99 it adds 2 to reach 101,
// then 4 for the x2 tier, giving 105; 248 goes 252, 257; 499 goes 504, 510. At 600 the top tier is
// already reached, so only 6 is added.
TEST_F(DriftTest, PointsTickCarriesAcrossTierBoundsInOneTick) {
  Make(100, 60);
  struct Tick {
    float before, after;
    const char* tier;
  };
  // With the 0.02 s fixed step a tick's step is 1.
  const Tick ticks[] = {{0, 2, "x1"}, {99, 105, "x2"}, {248, 257, "x2.5"}, {499, 510, "x3"}, {600, 606, "x3"}};
  for (const auto& t : ticks) {
    drift->currentDriftPoint = t.before;
    drift->PointsTick();
    EXPECT_FLOAT_EQ(drift->currentDriftPoint, t.after) << t.before;
    EXPECT_EQ(drift->coefficientText->text, t.tier);
  }
}

TEST_F(DriftTest, HandbrakeDriftEarnsTieredPointsAndBanksThemWhenItEnds) {
  Make(50, 60);
  controller->gasInput = 1;
  Seconds(4);
  // Stops the test if the car is too slow to slide, since the drift checks after it would then
  // prove nothing.
  ASSERT_GT(controller->speed(), 50);
  controller->gasInput = 0.3f;
  controller->steerInput = 0.5f;
  controller->handbrakeInput = 1;
  float best = 0;
  int driftFrames = 0;
  for (int i = 0; i < 150; ++i) {
    engine.Tick(0.02f);
    driftFrames += controller->drifting() ? 1 : 0;
    best = std::max(best, drift->currentDriftPoint);
  }
  ASSERT_GT(driftFrames, 10);
  EXPECT_GT(best, 0);
  controller->SetInputs({.brake = 1});
  // Five seconds of braking end the slide, and the running points must have moved into the total,
  // leaving 0.
  Seconds(5);
  EXPECT_FALSE(controller->drifting());
  EXPECT_EQ(drift->currentDriftPoint, 0);
  // Every tick adds a whole tier amount (2, 4, 5 or 6) at a step of 1.
  EXPECT_GT(drift->totalDriftPoint, 0);
  EXPECT_FLOAT_EQ(drift->totalDriftPoint, std::round(drift->totalDriftPoint));
  EXPECT_FALSE(drift->coefficientText->gameObject()->activeSelf());
  drift->Succesful();
  // How much the slide earns depends on the physics, so either result is accepted as long as it
  // agrees with the target of 50.
  EXPECT_EQ(drift->levelSuccesful->activeSelf(), drift->totalDriftPoint >= 50);
}

// The 500 running points are far above the target of 100, but only banked points count at the
// finish. The total is still 0, so the level fails and the saved level number stays at 0.
TEST_F(DriftTest, ADriftInProgressDoesNotCountAtTheFinishAndTimeOutFailsOnce) {
  Make(100, 12);
  drift->currentDriftPoint = 500;
  drift->Succesful();
  EXPECT_TRUE(drift->levelFailed->activeSelf());
  EXPECT_FALSE(drift->levelSuccesful->activeSelf());
  EXPECT_EQ(secure().GetInt(keys::kDriftLevelNum), 0);
}

// From 11 s, two seconds leave 9, which is below ten and turns the label red without failing. Ten
// more seconds run past zero.
TEST_F(DriftTest, TimeLeftTurnsRedBelowTenSecondsAndTheLevelFailsAtZero) {
  Make(100, 11);
  Seconds(2);
  EXPECT_TRUE(drift->timeleftText->color.SameBytes(Color::FromBytes(255, 0, 0)));
  EXPECT_FALSE(drift->levelFailed->activeSelf());
  Seconds(10);
  EXPECT_TRUE(drift->levelFailed->activeSelf());
  EXPECT_FALSE(drift->inGame->activeSelf());
  EXPECT_FALSE(driftLevels->GetChild(0)->GetChild(0)->activeSelf());
  EXPECT_TRUE(SentEvent("Drift Level Failed:0"));
  // Frames keep running for about a second after the time-out, so a single event shows that the
  // failure is reported once and not on each frame.
  EXPECT_EQ(EventTexts().size(), 1u);
}

// ---- checkpoints ----------------------------------------------------------------

class CheckpointTest : public ChallengeFixture {
 protected:
  // Gates stand 25 m apart straight ahead of the car, at z = 20, 45 and 70 for three of them. Only
  // the first starts active, since the rule shows the next one as each is passed.
  void Make(float seconds, int gateCount) {
    MakeCity(challenges::kDayCity);
    levels = engine.CreateObject("CheckpointLevels");
    GameObject* level = engine.CreateObject("Level0", levels);
    level->AddComponent<CheckpointLevelInfos>()->levelTime = seconds;
    GameObject* gates = engine.CreateObject("Gates", level);
    gates->set_tag("Checkpoints");
    for (int i = 0; i < gateCount; ++i) {
      GameObject* g = Box("Gate" + std::to_string(i), {0, 1.5f, 20.f + 25.f * static_cast<float>(i)}, {8, 3, 1}, true,
                          "Checkpoint", gates);
      g->SetActive(i == 0);
    }
    footprint->SetActive(false);  // the scene setup hides it in checkpoint levels
    rule = car->AddComponent<CheckpointSystem>();
    rule->checkpointLevels = levels;
    rule->carController = controller;
    rule->levelFailed = Panel("Failed");
    rule->levelSuccesful = Panel("Success");
    rule->levelTimeText = Label("TimeLeft");
    rule->endTimeText = Label("EndTime");
    Frames(1);
  }
  GameObject* levels = nullptr;
  CheckpointSystem* rule = nullptr;
};

TEST(CheckpointArrow, PointsTheEighthOfATurnTheNextGateLiesIn) {
  struct Case {
    float ahead, right;
    int arrow;
  };
  // Directions count clockwise in 45 degree sectors centred on straight ahead, so the first
  // reaches 22.5 degrees to each side. 10 ahead and 3 left is about 17 degrees, still arrow 0; 5
  // left is about 27 degrees and becomes arrow 7.
  const Case cases[] = {{10, 0, 0},    {10, 10, 1}, {0, 10, 2},   {-10, 10, 3}, {-10, 0, 4},
                        {-10, -10, 5}, {0, -10, 6}, {10, -10, 7}, {10, -3, 0},  {10, -5, 7}};
  for (auto& c : cases)
    EXPECT_EQ(CheckpointSystem::ArrowFor(c.ahead, c.right), c.arrow) << c.ahead << " ahead, " << c.right << " right";
  EXPECT_EQ(CheckpointSystem::GateLine(2, 5, 84.6f), "GATES 2/5   NEXT 85 M");
}

TEST_F(CheckpointTest, CarDrivenThroughEveryGateInOrderWinsTheLevel) {
  Make(60, 3);
  ASSERT_EQ(rule->checkPoints.size(), 3u);
  controller->gasInput = 0.7f;
  // The limit of 1500 frames is 30 s, well within the 60 s level, so a car that misses a gate ends
  // the loop and fails the checks below.
  for (int i = 0; i < 1500 && !rule->levelSuccesful->activeSelf(); ++i) {
    engine.Tick(0.02f);
    int shown = 0;
    for (GameObject* g : rule->checkPoints) shown += g->activeSelf() ? 1 : 0;
    ASSERT_EQ(shown, 1);  // only the next gate, and the last stays up after the win
  }
  EXPECT_TRUE(rule->levelSuccesful->activeSelf());
  EXPECT_EQ(rule->currentPoint, 3);
  EXPECT_TRUE(rule->checkPoints[2]->activeSelf());
  EXPECT_FALSE(rule->playing);
  // The win takes over the controls: the gas the test was holding at 0.7 is cleared and the brake
  // is put on.
  EXPECT_EQ(controller->brakeInput, 1);
  EXPECT_EQ(controller->gasInput, 0);
  EXPECT_EQ(secure().GetInt(keys::kCheckpointLevelNum), 1);
  EXPECT_TRUE(SentEvent("Checkpoint Level Completed:1"));
  EXPECT_FALSE(rule->endTimeText->text.empty());
}

TEST_F(CheckpointTest, LastGateWithAHundredthLeftWins) {
  Make(1, 2);
  rule->enableNextCheckPoint();
  // Less than one 0.02 s frame remains. No frame is ticked before the last gate, so any time left
  // at all must be enough to win.
  rule->levelTime = 0.01f;
  rule->enableNextCheckPoint();
  EXPECT_TRUE(rule->levelSuccesful->activeSelf());
}

TEST_F(CheckpointTest, AfterTheTimeOutTheGatesStillAdvanceButTheLastWinsNothing) {
  Make(1, 2);
  rule->enableNextCheckPoint();
  // 60 frames are 1.2 s, just past the 1 s limit.
  Frames(60);
  EXPECT_TRUE(rule->levelFailed->activeSelf());
  EXPECT_TRUE(SentEvent("Checkpoint Level Failed:0"));
  rule->enableNextCheckPoint();
  EXPECT_FALSE(rule->levelSuccesful->activeSelf());
  EXPECT_FALSE(rule->checkPoints[1]->activeSelf());  // the last gate is hidden
  rule->enableNextCheckPoint();                      // beyond the last: nothing
  EXPECT_EQ(secure().GetInt(keys::kCheckpointLevelNum), 0);
}

// The saved counter is already 4, so winning level 0 again shows the success panel but must not
// lower or raise the counter, nor send a completion event.
TEST_F(CheckpointTest, ReplayingALowerLevelWinsWithoutRaisingTheCounter) {
  secure().SetInt(keys::kCheckpointLevelNum, 4);
  Make(30, 1);
  rule->enableNextCheckPoint();
  EXPECT_TRUE(rule->levelSuccesful->activeSelf());
  EXPECT_EQ(secure().GetInt(keys::kCheckpointLevelNum), 4);
  EXPECT_TRUE(EventTexts().empty());
}

// ---- speed cameras --------------------------------------------------------------

class SpeedCameraTest : public ChallengeFixture {
 protected:
  void Make(int target) {
    MakeCity(challenges::kDayCity);
    secure().SetString(keys::kGameMode, "FreeDrive");
    cameras = engine.CreateObject("SpeedCameras");
    camera = Box("Camera0", {0, 1.5f, 60}, {8, 3, 1}, true, "SpeedCamera", cameras);
    auto* info = camera->AddComponent<SpeedCheckInfo>();
    info->targetSpeed = target;
    // This text is also the key under which the passed camera is saved, so it has to be unique to
    // each camera.
    info->speedCheckNo = "SpeedCheck0";
    info->speedCheckChildNo = 0;
    passedMarker = engine.CreateObject("Passed", camera);
    passedMarker->SetActive(false);
    GameObject* rewards = engine.CreateObject("RewardController");
    rewards->AddComponent<RewardController>()->speedCheckReward = 750;
    footprint->SetActive(false);
    check = car->AddComponent<SpeedCheck>();
    check->cars = cars;
    check->speedCheckParent = cameras;
    check->rewardController = rewards;
    check->speedText = Label("Speed");
    check->moneyText = Label("Money");
    check->capture = Panel("Capture");
    check->tooSlowText = Panel("TooSlow");
    check->completedText = Panel("Completed");
    Frames(1);
  }
  // Starts each run from the origin, with ten frames to settle away from the trigger. The gas
  // switches between full and none to hold about `kmh`, and the run ends at z = 70, beyond the
  // camera at z = 60.
  void DriveThrough(float kmh) {
    controller->Place({0, 0.05f, 0}, Quaternion::Identity());
    Frames(10);
    for (int i = 0; i < 1500 && car->transform().position().z < 70; ++i) {
      controller->gasInput = controller->speed() < kmh ? 1.f : 0.f;
      engine.Tick(0.02f);
    }
    controller->gasInput = 0;
  }
  GameObject* cameras = nullptr;
  GameObject* camera = nullptr;
  GameObject* passedMarker = nullptr;
  SpeedCheck* check = nullptr;
};

// Three runs against a target of 40: at 25 it is too slow and pays nothing, at 50 it pays 750 and
// saves the pass, and at 60 the saved pass blocks a second payment.
TEST_F(SpeedCameraTest, PassedAtTheTargetSpeedPaysOnceAndShowsThePassedMarker) {
  Make(40);
  DriveThrough(25);
  EXPECT_EQ(secure().GetInt(keys::kMoney), 0);
  EXPECT_TRUE(check->tooSlowText->activeSelf());
  DriveThrough(50);
  EXPECT_EQ(secure().GetInt(keys::kMoney), 750);
  EXPECT_EQ(secure().GetInt("SpeedCheck0"), 1);
  EXPECT_EQ(secure().GetInt(keys::kSpeedCheckMission), 1);
  EXPECT_TRUE(passedMarker->activeSelf());
  EXPECT_EQ(check->moneyText->text, "+750");
  EXPECT_NE(check->speedText->text.find(" KMH"), std::string::npos);
  DriveThrough(60);
  EXPECT_EQ(secure().GetInt(keys::kMoney), 750);
  EXPECT_EQ(secure().GetInt(keys::kSpeedCheckMission), 1);
}

TEST_F(SpeedCameraTest, MilesPerHourChangesTheLabelOnlyAndTheNoticeRunsOut) {
  Make(50);
  VehicleSettings::For(engine).units = VehicleSettings::kMph;
  DriveThrough(55);  // 55 km/h is 34 mph, but the target is compared in km/h
  EXPECT_EQ(secure().GetInt(keys::kMoney), 750);
  EXPECT_NE(check->speedText->text.find(" MPH"), std::string::npos);
  // stoi reads the leading digits and stops at the space before the unit.
  int shown = std::stoi(check->speedText->text);
  EXPECT_GE(shown, 50);
  EXPECT_TRUE(check->completedText->activeSelf());
  Seconds(4);
  EXPECT_FALSE(check->completedText->activeSelf());
  EXPECT_FALSE(check->capture->activeSelf());
  EXPECT_FALSE(check->checkTime);
}

// The pass is saved before the scene is built. Make hides the marker, so seeing it active shows
// that the rule restored it at start.
TEST_F(SpeedCameraTest, PassedCamerasShowTheirMarkerAfterAReload) {
  secure().SetInt("SpeedCheck0", 1);
  Make(40);
  EXPECT_TRUE(passedMarker->activeSelf());
}

}  // namespace
}  // namespace trelvona
