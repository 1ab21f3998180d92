/*
 * Reports level results and car purchases to the analytics service. The level handlers differ only
 * in status and text prefix, and all of them go through Progression(), which builds the event
 * text, sends it and logs it. Car purchases take a separate path as design events. The service is
 * looked up for each event, so its absence is tolerated and no handler depends on Start() having
 * found it.
 */
#include "game/services/ga_manager.h"

#include "game/core/keep_first.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace trelvona {

// Each handler is listed by name as an operation; a new one needs its own line here to be
// reachable in the same way.
void GAManager::Describe(Fields& f) {
  f.op("OnLevelCompleteParking", &GAManager::OnLevelCompleteParking);
  f.op("OnLevelCompleteParkour", &GAManager::OnLevelCompleteParkour);
  f.op("OnLevelCompleteDrift", &GAManager::OnLevelCompleteDrift);
  f.op("OnLevelCompleteCheckpoint", &GAManager::OnLevelCompleteCheckpoint);
  f.op("OnLevelCompleteParkingNight", &GAManager::OnLevelCompleteParkingNight);
  f.op("OnLevelCompleteParkourNight", &GAManager::OnLevelCompleteParkourNight);
  f.op("OnLevelCompleteDriftNight", &GAManager::OnLevelCompleteDriftNight);
  f.op("OnLevelCompleteCheckpointNight", &GAManager::OnLevelCompleteCheckpointNight);
  f.op("OnLevelFailedParking", &GAManager::OnLevelFailedParking);
  f.op("OnLevelFailedDrift", &GAManager::OnLevelFailedDrift);
  f.op("OnLevelFailedCheckpoint", &GAManager::OnLevelFailedCheckpoint);
  f.op("OnLevelFailedParkingNight", &GAManager::OnLevelFailedParkingNight);
  f.op("OnLevelFailedDriftNight", &GAManager::OnLevelFailedDriftNight);
  f.op("OnLevelFailedCheckpointNight", &GAManager::OnLevelFailedCheckpointNight);
  f.op("PurchasedCar", &GAManager::PurchasedCar);
}

// Competes for the single instance slot, which Start() then compares against so that only the kept
// copy reports missing analytics.
void GAManager::Awake() { KeepFirstAcrossLoads(*this); }

void GAManager::Start() {
  // The analytics package is set up by the runtime from the settings file (its keys and
  // collector are configuration, not game code); here we only note whether it is there.
  if (engine().Instance<GAManager>() == this && !engine().Service<Analytics>())
    Log::Debug("GAManager: analytics is not available; events are only logged");
}

void GAManager::OnDestroy() { ReleaseKept(*this); }

// Shared end of the level handlers. The prefix carries its own colon, so the number is appended
// directly: "Parking Level Completed:" with level 7 becomes "Parking Level Completed:7".
void GAManager::Progression(ProgressionStatus status, std::string_view prefix, int level) {
  std::string text = std::string(prefix) + std::to_string(level);
  if (auto* analytics = engine().Service<Analytics>()) analytics->AddProgressionEvent(status, text);
  // Logged whether or not the service was there, so the event can still be followed without
  // analytics.
  Log::Debug(text);
}

// The level number is passed on unchanged, with no range check or offset, so the caller decides
// how levels are counted.
void GAManager::OnLevelCompleteParking(int _level) {
  Progression(ProgressionStatus::Complete, "Parking Level Completed:", _level);
}
void GAManager::OnLevelCompleteParkour(int _level) {
  Progression(ProgressionStatus::Complete, "Parkour Level Completed:", _level);
}
void GAManager::OnLevelCompleteDrift(int _level) {
  Progression(ProgressionStatus::Complete, "Drift Level Completed:", _level);
}
void GAManager::OnLevelCompleteCheckpoint(int _level) {
  Progression(ProgressionStatus::Complete, "Checkpoint Level Completed:", _level);
}
// Night levels use prefixes of their own, so level 3 by night and level 3 by day stay separate
// events.
void GAManager::OnLevelCompleteParkingNight(int _level) {
  Progression(ProgressionStatus::Complete, "Parking Night Level Completed:", _level);
}
void GAManager::OnLevelCompleteParkourNight(int _level) {
  Progression(ProgressionStatus::Complete, "Parkour Night Level Completed:", _level);
}
void GAManager::OnLevelCompleteDriftNight(int _level) {
  Progression(ProgressionStatus::Complete, "Drift Night Level Completed:", _level);
}
void GAManager::OnLevelCompleteCheckpointNight(int _level) {
  Progression(ProgressionStatus::Complete, "Checkpoint Night Level Completed:", _level);
}

// Failures send the Fail status as well as a different text. Parking, drift and checkpoint have
// failure handlers by day and by night; parkour has only completion handlers.
void GAManager::OnLevelFailedParking(int _level) {
  Progression(ProgressionStatus::Fail, "Parking Level Failed:", _level);
}
void GAManager::OnLevelFailedDrift(int _level) { Progression(ProgressionStatus::Fail, "Drift Level Failed:", _level); }
void GAManager::OnLevelFailedCheckpoint(int _level) {
  Progression(ProgressionStatus::Fail, "Checkpoint Level Failed:", _level);
}
void GAManager::OnLevelFailedParkingNight(int _level) {
  Progression(ProgressionStatus::Fail, "Parking Night Level Failed:", _level);
}
void GAManager::OnLevelFailedDriftNight(int _level) {
  Progression(ProgressionStatus::Fail, "Drift Night Level Failed:", _level);
}
void GAManager::OnLevelFailedCheckpointNight(int _level) {
  Progression(ProgressionStatus::Fail, "Checkpoint Night Level Failed:", _level);
}

// The car's name becomes part of the event text, so a car named "Taxi" is sent as "Purchased
// Car:Taxi" with the value 1.0. Renaming a car therefore starts a new event.
void GAManager::PurchasedCar(const std::string& _carName) {
  if (auto* analytics = engine().Service<Analytics>()) analytics->AddDesignEvent("Purchased Car:" + _carName, 1.0);
}

}  // namespace trelvona
