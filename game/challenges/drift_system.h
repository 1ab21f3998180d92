#pragma once
// Runs a drift level: banks drift points in four tiers while the car drifts, counts the
// level's time down, and wins when the finish is reached with the target banked.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;
class VehicleController;

class DriftSystem : public Component {
  TRELVONA_COMPONENT(DriftSystem)
 public:
  float currentDriftPoint = 0;
  float totalDriftPoint = 0;
  Ref<Text> coefficientText;
  Ref<Text> totalDriftScoreText;
  Ref<Text> totalDriftScoreInGameText;
  Ref<Text> currentDriftScoreText;
  Ref<Text> startTimeText;
  Ref<Text> timeleftText;
  Ref<Text> goalText;  // what the player has to do, from the target and the banked points
  Ref<GameObject> levelSuccesful;
  Ref<GameObject> levelFailed;
  Ref<GameObject> inGame;
  Ref<GameObject> bgImages;
  int levelScore = 0;
  float levelTime = 0;
  float startTime = 0;
  bool playing = true;
  Ref<GameObject> driftLevels;
  Ref<GameObject> cars;
  Ref<VehicleController> carController;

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
