#pragma once
// Runs a drift level: banks drift points in four tiers while the car drifts, counts the
// level's time down, and wins when the finish is reached with the target banked.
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

  // A tick is first due this long after the frame that scheduled it; the long repeat
  // only matters for a drift held that long.
  static constexpr float kTickDelay = 0.1f;
  static constexpr float kTickRepeat = 100;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  void Succesful();
  // One run of the points tick (scheduled while drifting).
  void PointsTick();

 private:
  void LoadLevel();
  void DriftStep();
  void ShowTexts();
  void TimeOutCheck();
  void ClockStep();
  bool Night() const;
};

}  // namespace trelvona
