/*
 * Runs a timed course of gates. Start reads the level's time and collects the gates, Update runs
 * the clocks and redraws the gate display, and touching a collider tagged as a checkpoint moves
 * the course on by one gate. The course ends in Win or Fail; both clear playing, which stops the
 * clocks and the time-up test, and both hold the car so that other rules see the level as over.
 */
#include "game/challenges/checkpoint_system.h"

#include <cmath>

#include "game/challenges/challenge_rules.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/levels/checkpoint_level_infos.h"
#include "game/levels/level_fail_reason.h"
#include "game/services/ga_manager.h"
#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

void CheckpointSystem::Describe(Fields& f) {
  f.field("checkPointObject", checkPointObject);
  f.field("checkPoints", checkPoints);
  f.field("currentPoint", currentPoint);
  f.field("levelTime", levelTime);
  f.field("startTime", startTime);
  f.field("playing", playing);
  f.field("levelFailed", levelFailed);
  f.field("levelSuccesful", levelSuccesful);
  f.field("levelTimeText", levelTimeText);
  f.field("endTimeText", endTimeText);
  f.field("levelTimeBg", levelTimeBg);
  f.field("checkpointLevels", checkpointLevels);
  f.field("carController", carController);
  f.field("gateText", gateText);
  f.field("gateArrow", gateArrow);
  f.op("enableNextCheckPoint", &CheckpointSystem::enableNextCheckPoint);
}

void CheckpointSystem::ShowCountdown(bool on) {
  if (levelTimeText) SetActive(levelTimeText->gameObject(), on);
  SetActive(levelTimeBg, on);
}

bool CheckpointSystem::Night() const { return CityOf(*this) == kNightCity; }

// The stored level index picks a child of checkpointLevels. If that child is missing or carries no
// infos, levelTime keeps the value it already had.
void CheckpointSystem::Start() {
  playing = true;
  int index = SecurePrefs(*this).GetInt(Night() ? keys::kCheckpointNightLevelID : keys::kCheckpointLevelID, 0);
  if (auto* info = FindComponentOn<CheckpointLevelInfos>(ChildAt(checkpointLevels, index)))
    levelTime = info->levelTime;
  else
    Log::Debug("CheckpointSystem: no checkpoint level " + std::to_string(index));
  checkPointObject = engine().FindWithTag("Checkpoints");
  ShowCountdown(true);
  checkPoints.clear();
  if (checkPointObject)
    for (auto& gate : checkPointObject->children()) checkPoints.push_back(gate.get());
}

void CheckpointSystem::Update() {
  // Both clocks wait while the scene loader covers the screen, so loading costs the player no
  // time.
  if (playing && !SceneLoader::Covering(engine())) {
    float dt = engine().time().deltaTime;
    levelTime -= dt;
    startTime += dt;
  }
  // Without the playing test this would fire again on each later frame, as levelTime stays at or
  // below zero. The LevelOver test keeps a level that another rule has ended from failing a second
  // time.
  if (levelTime <= 0 && playing && !LevelOver(carController)) Fail();
  // Rounded up, so 0.3 seconds left still reads 1 and 0 appears only once the time has run out.
  if (levelTimeText) levelTimeText->text = std::to_string(RoundUp(levelTime));
  ShowNextGate();
}

// Gives one of eight directions, 0 straight ahead and counting clockwise, each covering 45 degrees
// around its centre. A gate directly right has an angle of pi/2, which is 2; one directly left
// gives -2, which the wrap turns into 6.
int CheckpointSystem::ArrowFor(float ahead, float right) {
  constexpr float kEighth = 3.14159265f / 4;
  int n = static_cast<int>(std::lround(std::atan2(right, ahead) / kEighth));
  return (n % 8 + 8) % 8;
}

// A negative distance leaves out the second part. Two of ten gates passed with 34.6 metres to go
// reads "GATES 2/10   NEXT 35 M".
std::string CheckpointSystem::GateLine(int passed, int gates, float metres) {
  std::string line = "GATES " + std::to_string(passed) + "/" + std::to_string(gates);
  if (metres >= 0) line += "   NEXT " + std::to_string(static_cast<int>(std::lround(metres))) + " M";
  return line;
}

void CheckpointSystem::ShowNextGate() {
  int gates = static_cast<int>(checkPoints.size());
  // Null once the course has ended or currentPoint is past the last gate, which hides the arrow
  // and leaves the text unchanged.
  GameObject* next = playing ? ElementAt(checkPoints, currentPoint) : nullptr;
  if (gateArrow) SetActive(gateArrow->gameObject(), next != nullptr);
  if (!gateText) return;
  SetActive(gateText->gameObject(), playing && gates > 0);
  if (!next) return;
  Vector3 to = next->transform().position() - transform().position();
  // Height is dropped so that the distance and the arrow follow the ground plane.
  to.y = 0;
  gateText->text = GateLine(currentPoint, gates, to.Magnitude());
  if (gateArrow)
    gateArrow->sprite = "gate_arrow_" + std::to_string(ArrowFor(Vector3::Dot(to, transform().forward()),
                                                                Vector3::Dot(to, transform().right())));
}

void CheckpointSystem::Fail() {
  LevelFailReason::On(levelFailed, LevelFailReason::kTimeUp);
  SetActive(levelFailed, true);
  HoldCar(carController);
  playing = false;
  ShowCountdown(false);
  if (Night())
    ReportFailure(*this, keys::kCheckpointNight, &GAManager::OnLevelFailedCheckpointNight);
  else
    ReportFailure(*this, keys::kCheckpoint, &GAManager::OnLevelFailedCheckpoint);
}

void CheckpointSystem::OnTriggerEnter(Collider* other) {
  if (other && other->gameObject()->CompareTag("Checkpoint")) enableNextCheckPoint();
}

// currentPoint is both the number of gates passed and the index of the next one. With ten gates,
// the first touch makes it 1, hides gate 0 and shows gate 1; the tenth makes it 10 and wins if
// time remains. With no time left, the last gate is only hidden and the outcome is left to Update.
// Touches beyond the last gate return early, so a win is not repeated.
void CheckpointSystem::enableNextCheckPoint() {
  currentPoint += 1;
  int k = currentPoint;
  int gates = static_cast<int>(checkPoints.size());
  if (k != gates || levelTime <= 0) {
    if (k > gates) return;
    SetActive(ElementAt(checkPoints, k - 1), false);
    SetActive(ElementAt(checkPoints, k), true);
    return;
  }
  Win();
}

void CheckpointSystem::Win() {
  // startTime counts up from the start of play, so this shows the time taken, not the time left.
  if (endTimeText) endTimeText->text = MinutesSecondsText(startTime);
  playing = false;
  ShowCountdown(false);
  SetActive(levelSuccesful, true);
  HoldCar(carController);
  if (Night())
    AdvanceUnlock(*this, keys::kCheckpointNight, &GAManager::OnLevelCompleteCheckpointNight);
  else
    AdvanceUnlock(*this, keys::kCheckpoint, &GAManager::OnLevelCompleteCheckpoint);
}

}  // namespace trelvona
