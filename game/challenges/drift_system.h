#pragma once
// Runs a drift level: banks drift points in four tiers while the car drifts, counts the
// level's time down, and wins when the finish is reached with the target banked.
#include <string>

#include "platform/engine/component.h"

namespace trelvona {

class Text;
class VehicleController;

class DriftSystem : public Component {
  TRELVONA_COMPONENT(DriftSystem)
 public:
  float currentDriftPoint = 0;
  float totalDriftPoint = 0;
  Text* coefficientText = nullptr;
  Text* totalDriftScoreText = nullptr;
  Text* totalDriftScoreInGameText = nullptr;
  Text* currentDriftScoreText = nullptr;
  Text* startTimeText = nullptr;
  Text* timeleftText = nullptr;
  Text* goalText = nullptr;  // what the player has to do, from the target and the banked points
  GameObject* levelSuccesful = nullptr;
  GameObject* levelFailed = nullptr;
  GameObject* inGame = nullptr;
  GameObject* bgImages = nullptr;
  int levelScore = 0;
  float levelTime = 0;
  float startTime = 0;
  bool playing = true;
  GameObject* driftLevels = nullptr;
  GameObject* cars = nullptr;
  VehicleController* carController = nullptr;

  // A drift earns its first tick this long after it began, then one tick for every
  // sixtieth of a second it lasts, whatever the frame rate: a slide of the same length
  // scores the same at 30 frames per second as at 144.
  static constexpr float kTickDelay = 0.1f;
  static constexpr float kTicksPerSecond = 60;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  void Succesful();
  // One run of the points tick (scheduled while drifting).
  void PointsTick();

 private:
  void LoadLevel();
  void DriftStep();
  void RunDueTicks();
  void ShowTexts();
  std::string GoalText() const;
  void TimeOutCheck();
  void ClockStep();
  bool Night() const;

  float driftSeconds_ = 0;  // of the drift in progress
  int ticksRun_ = 0;        // of the drift in progress
};

}  // namespace trelvona
