/*
 * Runs a timed city event over a list of parking slots. Start chooses the course and copies its
 * slots and time limit, then each Update steps the slot status and after that the clock.
 * CompleteSlot opens the next slot or, while time remains, hands over to WinEvent, which stops the
 * clock, holds the car and pays through PayEvent. eventTime is shared by both paths: at zero or
 * below it brings up the failed panel and blocks the win.
 */
#include "game/challenges/parking_event.h"

#include "game/challenges/challenge_rules.h"
#include "game/challenges/event_info.h"
#include "game/challenges/parking_slot_rule.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/levels/reward_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/gear_selector.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

using namespace challenges;

void ParkingEvent::Describe(Fields& f) {
  DescribeSlot(f);
  f.field("playing", playing);
  f.field("GearImage", GearImage);
  f.field("currentParkingArea", currentParkingArea);
  f.field("parkingAreaCount", parkingAreaCount);
  f.field("parkingAreaEvent", parkingAreaEvent);
  f.field("eventTime", eventTime);
  f.field("check", check);
  f.field("parkingLevelNo", parkingLevelNo);
  f.field("parkourLevelNo", parkourLevelNo);
  f.field("parkingLevels", parkingLevels);
  f.field("parkourLevels", parkourLevels);
  f.field("succesfulCanvas", succesfulCanvas);
  f.field("failedCanvas", failedCanvas);
  f.field("completedLevelText", completedLevelText);
  f.field("rewardController", rewardController);
}

void ParkingEvent::Start() {
  auto& secure = SecurePrefs(*this);
  // The stored event counters serve as child indexes here, with 0 for a profile that has no entry.
  // Both courses are looked up because WinEvent picks its level number by the container active at
  // that time.
  auto* parkingCourse = FindComponentOn<EventInfo>(ChildAt(parkingLevels, secure.GetInt(keys::kParkingEvent, 0)));
  auto* parkourCourse = FindComponentOn<EventInfo>(ChildAt(parkourLevels, secure.GetInt(keys::kParkourEvent, 0)));
  if (parkingCourse) parkingLevelNo = parkingCourse->levelNo;
  if (parkourCourse) parkourLevelNo = parkourCourse->levelNo;
  // A parkour event is run over the parkour course's own slots and time: the parking
  // course is hidden then, and its slots could never be reached.
  bool parkour = ActiveInHierarchy(parkourLevels) && !ActiveInHierarchy(parkingLevels);
  EventInfo* course = parkour ? parkourCourse : parkingCourse;
  if (!course) {
    Log::Debug("ParkingEvent: no event course to run");
    return;
  }
  parkingAreaEvent = course->parkingArea;
  parkingAreaCount = static_cast<int>(parkingAreaEvent.size());
  eventTime = course->Time;
}

// The slot is stepped before the clock. A last slot completed with 0.01 s left clears playing
// first, so RunClock no longer subtracts the frame and the win stands.
void ParkingEvent::Update() {
  // A won or timed-out event is over: its slots complete and pay no more until the
  // event is offered again (the scene is reloaded).
  if (StepSlotStatus(check, GearImage) && !LevelOver(carController)) CompleteSlot();
  RunClock();
}

void ParkingEvent::RunClock() {
  if (playing) eventTime -= engine().time().deltaTime;
  // playing stays true after a timeout, so eventTime keeps falling and this test keeps failing;
  // the failed panel and the hold on the car are applied again on each later frame.
  if (eventTime > 0) return;
  SetActive(failedCanvas, true);
  HoldCar(carController);
}

void ParkingEvent::CompleteSlot() {
  // The contact flags are not cleared here. With check false, a car still marked as inside cannot
  // complete the next slot at once; StepSlot sets check again when the car is outside or touches a
  // boundary.
  check = false;
  parkingStatus = ParkingStatus::ParkingCompleted;
  currentParkingArea += 1;
  // With two slots the first completion gives 1, which is below 2, so element 0 is hidden and
  // element 1 shown. The second gives 2 and falls through to the win.
  if (currentParkingArea < parkingAreaCount) {
    SetActive(ElementAt(parkingAreaEvent, currentParkingArea - 1), false);
    SetActive(ElementAt(parkingAreaEvent, currentParkingArea), true);
    parkingStatus = ParkingStatus::NotParking;
    return;
  }
  // Once the time is out the failed panel is up: a late last slot wins nothing.
  if (eventTime <= 0) return;
  WinEvent();
}

void ParkingEvent::WinEvent() {
  playing = false;
  SetActive(succesfulCanvas, true);
  HoldCar(carController);
  if (ActiveInHierarchy(parkingLevels)) PayEvent(keys::kParkingEvent, parkingLevelNo);
  if (ActiveInHierarchy(parkourLevels)) PayEvent(keys::kParkourEvent, parkourLevelNo);
}

void ParkingEvent::PayEvent(std::string_view counterKey, int levelNo) {
  auto& secure = SecurePrefs(*this);
  // The counter is set to the course's own level number rather than incremented, so winning the
  // same course again stores the same value.
  secure.SetInt(counterKey, levelNo);
  if (completedLevelText) completedLevelText->text = "COMPLETED LEVEL " + std::to_string(levelNo);
  auto* amounts = FindComponentOn<RewardController>(rewardController);
  // The pay grows linearly with the level: a start reward of 100 and an increase of 50 give 100 +
  // 50 * 3 = 250 at level 3. Without a RewardController it is 0 and the balance stays as it was.
  int pay = amounts ? amounts->EventStartReward + amounts->EventIncreaseAmount * levelNo : 0;
  secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + pay);
}

}  // namespace trelvona
