/*
 * Runs a parking or parkour level from its first slot to the win. Start loads the slot list of the
 * stored level from whichever level container is active, and each Update steps the slot status and
 * then the clock. A completed slot goes through CompleteSlot, which either opens the next slot or
 * ends in WinLevel. currentParkingArea links these steps: it counts the finished slots and is also
 * the index of the current one in parkingAreaLevel.
 */
#include "game/challenges/parking_detector.h"

#include "game/challenges/challenge_rules.h"
#include "game/challenges/parking_sensor.h"
#include "game/challenges/parking_slot_rule.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/levels/parking_info.h"
#include "game/levels/parkour_info.h"
#include "game/services/ga_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/gear_selector.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

void ParkingDetector::Describe(Fields& f) {
  DescribeSlot(f);
  f.field("LevelsObject", LevelsObject);
  f.field("currentParkingArea", currentParkingArea);
  f.field("currentParkingAreaText", currentParkingAreaText);
  f.field("parkingAreaCount", parkingAreaCount);
  f.field("parkingAreaLevel", parkingAreaLevel);
  f.field("check", check);
  f.field("text", text);
  f.field("theTime", theTime);
  f.field("speed", speed);
  f.field("playing", playing);
  f.field("SuccesfulCanvas", SuccesfulCanvas);
  f.field("ParkourModeSuccesfulCanvas", ParkourModeSuccesfulCanvas);
  f.field("GearImage", GearImage);
  f.field("parkingLevels", parkingLevels);
  f.field("parkourLevels", parkourLevels);
  f.field("cars", cars);
  f.field("reward", reward);
  f.field("increaseAmount", increaseAmount);
  f.field("rewardController", rewardController);
  f.field("bgImage", bgImage);
}

void ParkingDetector::Start() {
  if (ActiveInHierarchy(parkingLevels)) LoadParkingLevel();
  if (ActiveInHierarchy(parkourLevels)) LoadParkourLevel();
}

// The slot counter and the elapsed time, on their plate, belong to parking and parkour levels only; the
// other modes' screens keep them hidden.
void ParkingDetector::ShowLevelHud() {
  SetActive(bgImage, true);
  if (currentParkingAreaText) SetActive(currentParkingAreaText->gameObject(), true);
  if (text) SetActive(text->gameObject(), true);
}

void ParkingDetector::LoadParkingLevel() {
  ShowLevelHud();
  std::string_view family = CityOf(*this) == kNightCity ? keys::kParkingNight : keys::kParking;
  // The stored counter is used directly as a child index, and a profile without an entry starts at
  // child 0. The night city has its own key family, so progress in the two is kept apart.
  int index = SecurePrefs(*this).GetInt(keys::LevelID(family), 0);
  auto* info = FindComponentOn<ParkingInfo>(ChildAt(parkingLevels, index));
  if (!info) {
    Log::Debug("ParkingDetector: no parking level " + std::to_string(index));
    return;
  }
  parkingAreaLevel = info->parkingArea;
  parkingAreaCount = static_cast<int>(parkingAreaLevel.size());
  ShowCounter();
}

void ParkingDetector::LoadParkourLevel() {
  // A parkour level is won by its first completed slot, whatever the length of the list copied
  // below.
  parkingAreaCount = 1;
  ShowLevelHud();
  std::string_view family = CityOf(*this) == kNightCity ? keys::kParkourNight : keys::kParkour;
  int index = SecurePrefs(*this).GetInt(keys::LevelID(family), 0);
  auto* info = FindComponentOn<ParkourInfo>(ChildAt(parkourLevels, index));
  if (!info) {
    Log::Debug("ParkingDetector: no parkour level " + std::to_string(index));
    return;
  }
  parkingAreaLevel = info->parkingArea;
}

void ParkingDetector::ShowCounter() {
  if (currentParkingAreaText)
    currentParkingAreaText->text = std::to_string(currentParkingArea) + "/" + std::to_string(parkingAreaCount);
}

// StepSlotStatus stands first in the condition so that the status and the marker keep following
// the car after the level is over; only the completion is dropped.
void ParkingDetector::Update() {
  // Once the level is won or lost no slot completes any more (a car reset back into the
  // parked slot would count it again).
  if (StepSlotStatus(check, GearImage) && !LevelOver(carController)) CompleteSlot();
  RunClock();
}

void ParkingDetector::RunClock() {
  // Time spent under the scene loader's cover is not charged to the player.
  if (!playing || SceneLoader::Covering(engine())) return;
  // speed scales the clock: at 1 it runs in engine seconds, at 2 a frame of 0.02 s adds 0.04.
  theTime += engine().time().deltaTime * speed;
  if (text) text->text = ClockText(theTime);
}

void ParkingDetector::CompleteSlot() {
  WarningHaptic(*this);
  parkingStatus = ParkingStatus::ParkingCompleted;
  // While check is false StepSlot cannot report a completion, so a car standing still in the slot
  // is not counted again on the next frame.
  check = false;
  playing = false;
  currentParkingArea += 1;
  ShowCounter();
  // With three slots the first completion raises the counter from 0 to 1, shows "1/3" and moves
  // on; the third makes it 3 and wins. The increment must come before this test and before
  // NextSlot, which works from the new value.
  if (currentParkingArea != parkingAreaCount)
    NextSlot();
  else
    WinLevel();
}

void ParkingDetector::NextSlot() {
  // The counter has already moved on, so the slot just finished is one below it: at 1, element 0
  // is hidden and element 1 is shown.
  SetActive(ElementAt(parkingAreaLevel, currentParkingArea - 1), false);
  SetActive(ElementAt(parkingAreaLevel, currentParkingArea), true);
  parkingStatus = ParkingStatus::NotParking;
  // The contact flags describe the old slot. Left set, they could make the car look parked in the
  // new one before it has touched it.
  isInside = isHitting1 = isHitting2 = isHitting3 = isHitting4 = false;
}

void ParkingDetector::WinLevel() {
  SetActive(GearImage, false);
  HoldCar(carController);
  // The sensors are switched off on every child of cars that has one, so none of them goes on
  // updating its lights and beep behind the success panel.
  if (cars)
    for (auto& car : cars->children())
      if (auto* sensor = car->GetComponent<ParkingSensor>()) sensor->set_enabled(false);
  bool night = CityOf(*this) == kNightCity;
  // The active container decides which panel opens and which counter advances. The key family must
  // match the one the level was loaded from, or the win would unlock a level in another list.
  if (ActiveInHierarchy(parkingLevels)) {
    SetActive(SuccesfulCanvas, true);
    if (night)
      AdvanceUnlock(*this, keys::kParkingNight, &GAManager::OnLevelCompleteParkingNight);
    else
      AdvanceUnlock(*this, keys::kParking, &GAManager::OnLevelCompleteParking);
  }
  if (ActiveInHierarchy(parkourLevels)) {
    SetActive(ParkourModeSuccesfulCanvas, true);
    if (night)
      AdvanceUnlock(*this, keys::kParkourNight, &GAManager::OnLevelCompleteParkourNight);
    else
      AdvanceUnlock(*this, keys::kParkour, &GAManager::OnLevelCompleteParkour);
  }
}

}  // namespace trelvona
