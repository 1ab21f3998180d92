/*
 * Scores slides against a countdown and decides how the level ends. Start takes the selected car
 * and loads the saved level's target and time; each Update then scores the slide, checks for
 * time-out and moves the clock, in that order. Points gather in currentDriftPoint and move to
 * totalDriftPoint when the slide ends. The level ends through Succesful at the finish or through
 * TimeOutCheck, and both clear playing, which stops the clock.
 */
#include "game/challenges/drift_system.h"

#include <cmath>

#include "game/challenges/challenge_rules.h"
#include "game/challenges/crash_system.h"
#include "game/challenges/parking_sensor.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/levels/drift_level_infos.h"
#include "game/levels/level_fail_reason.h"
#include "game/services/ga_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

namespace {
constexpr float kRedBelowSeconds = 10;
}  // namespace

void DriftSystem::Describe(Fields& f) {
  f.field("currentDriftPoint", currentDriftPoint);
  f.field("totalDriftPoint", totalDriftPoint);
  f.field("coefficientText", coefficientText);
  f.field("totalDriftScoreText", totalDriftScoreText);
  f.field("totalDriftScoreInGameText", totalDriftScoreInGameText);
  f.field("currentDriftScoreText", currentDriftScoreText);
  f.field("startTimeText", startTimeText);
  f.field("timeleftText", timeleftText);
  f.field("goalText", goalText);
  f.field("levelSuccesful", levelSuccesful);
  f.field("levelFailed", levelFailed);
  f.field("inGame", inGame);
  f.field("bgImages", bgImages);
  f.field("levelScore", levelScore);
  f.field("levelTime", levelTime);
  f.field("startTime", startTime);
  f.field("playing", playing);
  f.field("driftLevels", driftLevels);
  f.field("cars", cars);
  f.field("carController", carController);
  f.op("Succesful", &DriftSystem::Succesful);
}

bool DriftSystem::Night() const { return CityOf(*this) == kNightCity; }

void DriftSystem::Start() {
  carController = SelectedCarController(*this, cars);
  LoadLevel();
  // The selected car may carry the parking components; they are switched off so that knocks and
  // parking checks play no part in a drift level.
  if (GameObject* car = SelectedCar(*this, cars)) {
    if (auto* crash = car->GetComponent<CrashSystem>()) crash->set_enabled(false);
    if (auto* sensor = car->GetComponent<ParkingSensor>()) sensor->set_enabled(false);
  }
  SetActive(inGame, true);
  playing = true;
}

void DriftSystem::LoadLevel() {
  // Day and night levels keep separate saved indexes. The index picks the child of driftLevels
  // whose DriftLevelInfos holds the target and the time.
  int index = SecurePrefs(*this).GetInt(Night() ? keys::kDriftNightLevelID : keys::kDriftLevelID, 0);
  auto* info = FindComponentOn<DriftLevelInfos>(ChildAt(driftLevels, index));
  if (!info) {
    Log::Debug("DriftSystem: no drift level " + std::to_string(index));
    return;
  }
  levelScore = info->levelScore;
  levelTime = info->levelTime;
}

void DriftSystem::Update() {
  DriftStep();
  TimeOutCheck();
  if (playing) ClockStep();
}

void DriftSystem::DriftStep() {
  if (carController && carController->drifting()) {
    driftSeconds_ += engine().time().deltaTime;
    RunDueTicks();
    if (currentDriftScoreText) currentDriftScoreText->text = "+" + std::to_string(RoundUp(currentDriftPoint));
    if (coefficientText) SetActive(coefficientText->gameObject(), true);
    SetActive(bgImages, true);
  } else {
    // This branch runs on every frame without a slide, and also when there is no car. Zeroing the
    // running points right after banking them makes a slide count once; clearing the timer and
    // tick count gives the next slide its full starting delay.
    driftSeconds_ = 0;
    ticksRun_ = 0;
    totalDriftPoint += currentDriftPoint;
    currentDriftPoint = 0;
    if (coefficientText) {
      coefficientText->text = "";
      SetActive(coefficientText->gameObject(), false);
    }
    if (currentDriftScoreText) currentDriftScoreText->text = "";
    SetActive(bgImages, false);
  }
  ShowTexts();
}

// Works out how many ticks the slide should have had by now and runs the ones still owed, so a
// slow frame catches up with several at once. At 0.36 s, 0.26 s lie past the delay, 0.26 * 60 =
// 15.6 rounds down to 15, and with the first tick 16 are due.
void DriftSystem::RunDueTicks() {
  if (driftSeconds_ < kTickDelay) return;
  int due = 1 + static_cast<int>(std::floor((driftSeconds_ - kTickDelay) * kTicksPerSecond));
  for (; ticksRun_ < due; ++ticksRun_) PointsTick();
}

void DriftSystem::ShowTexts() {
  if (startTimeText) startTimeText->text = MinutesSecondsText(startTime);
  if (timeleftText) timeleftText->text = "TIMELEFT: " + std::to_string(RoundUp(levelTime));
  std::string banked = std::to_string(RoundUp(totalDriftPoint));
  if (totalDriftScoreText) totalDriftScoreText->text = "SCORE: " + banked;
  if (totalDriftScoreInGameText)
    totalDriftScoreInGameText->text = "SCORE: " + banked + "/" + std::to_string(levelScore);
  if (goalText) goalText->text = GoalText();
}

// Only banked points count at the finish: a drift adds its points when it ends.
std::string DriftSystem::GoalText() const {
  if (totalDriftPoint >= static_cast<float>(levelScore)) return "TARGET REACHED: DRIVE INTO THE GREEN FINISH";
  return "DRIFT " + std::to_string(levelScore) + " POINTS, THEN DRIVE INTO THE GREEN FINISH";
}

// The clock stands still while the in-game panel is hidden or the scene loader covers the screen,
// so loading costs the player no time. startTime counts up the time played as levelTime counts
// down.
void DriftSystem::ClockStep() {
  if (levelTime < kRedBelowSeconds && timeleftText) timeleftText->color = Color::FromBytes(255, 0, 0, 255);
  if (!ActiveSelf(inGame) || SceneLoader::Covering(engine())) return;
  float dt = engine().time().deltaTime;
  startTime += dt;
  levelTime -= dt;
}

void DriftSystem::PointsTick() {
  // Rounding up turns a fixed step of, say, 0.02 s into 1, so a tick adds 2, 4, 5 or 6 whole
  // points depending on the tier.
  float step = std::ceil(engine().time().fixedDeltaTime);
  auto show = [this](const char* tier) {
    if (coefficientText) coefficientText->text = tier;
  };
  // The tiers are tested one after another on the updated value, so a tick that crosses a border
  // also earns the next tier. From 98 points, the first test gives 100, the second then applies
  // and gives 104, and the text ends as "x2".
  if (currentDriftPoint >= 0 && currentDriftPoint < 100) {
    currentDriftPoint += 2 * step;
    show("x1");
  }
  if (currentDriftPoint >= 100 && currentDriftPoint < 250) {
    currentDriftPoint += 4 * step;
    show("x2");
  }
  if (currentDriftPoint >= 250 && currentDriftPoint < 500) {
    currentDriftPoint += 5 * step;
    show("x2.5");
  }
  if (currentDriftPoint >= 500) {
    currentDriftPoint += 6 * step;
    show("x3");
  }
}

void DriftSystem::Succesful() {
  if (LevelOver(carController)) return;
  // Points of a slide still in progress are not counted: with a target of 500, 450 banked and 100
  // running, the level is lost here.
  if (totalDriftPoint >= static_cast<float>(levelScore)) {
    SetActive(levelSuccesful, true);
    SetActive(inGame, false);
    playing = false;
    HoldCar(carController, 1);
    if (Night())
      AdvanceUnlock(*this, keys::kDriftNight, &GAManager::OnLevelCompleteDriftNight);
    else
      AdvanceUnlock(*this, keys::kDrift, &GAManager::OnLevelCompleteDrift);
    return;
  }
  LevelFailReason::On(levelFailed, LevelFailReason::kScoreTooLow);
  SetActive(levelFailed, true);
  SetActive(inGame, false);
  playing = false;
  HoldCar(carController);
}

void DriftSystem::TimeOutCheck() {
  // Time running out loses the level whatever has been banked. The playing test keeps this from
  // running again on later frames, as levelTime stays at or below zero.
  if (levelTime > 0 || !playing || LevelOver(carController)) return;
  LevelFailReason::On(levelFailed, LevelFailReason::kTimeUp);
  SetActive(levelFailed, true);
  SetActive(inGame, false);
  playing = false;
  int index = SecurePrefs(*this).GetInt(Night() ? keys::kDriftNightLevelID : keys::kDriftLevelID, 0);
  // Switches off the first child of the current level's object.
  SetActive(ChildAt(ChildAt(driftLevels, index), 0), false);
  if (Night())
    ReportFailure(*this, keys::kDriftNight, &GAManager::OnLevelFailedDriftNight);
  else
    ReportFailure(*this, keys::kDrift, &GAManager::OnLevelFailedDrift);
  HoldCar(carController);
}

}  // namespace trelvona
