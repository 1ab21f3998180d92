/*
 * Decides from trigger contacts, speed and gear whether a car is properly parked in a slot.
 * SlotContact keeps the flags up to date as the car enters and leaves the slot's colliders, and
 * StepSlot turns them into a status, a marker colour and a completion. ParkingSlotRule joins the
 * two to the component's fields, and its subclasses call StepSlotStatus every frame and act on a
 * true result.
 */
#include "game/challenges/parking_slot_rule.h"

#include "game/challenges/challenge_rules.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/vehicle/gear_selector.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona::challenges {

namespace {
const Color kOutsideColour = Color::FromBytes(176, 77, 0, 255);
const Color kOnBoundaryColour = Color::FromBytes(255, 111, 0, 255);
const Color kPlacedColour = Color::FromBytes(0, 191, 0, 255);
constexpr float kStoppedKmh = 1;
constexpr int kGearForParking = 1;
}  // namespace

// The four boundaries are told apart by object name and the interior by tag, so renaming or
// retagging a slot's colliders breaks the detection.
void SlotContact(SlotFlags flags, const Collider* other, bool entering) {
  const GameObject* o = other ? other->gameObject() : nullptr;
  if (!o) return;
  const std::string& name = o->name();
  if (name == "Outside1")
    flags.isHitting1 = entering;
  else if (name == "Outside2")
    flags.isHitting2 = entering;
  else if (name == "Outside3")
    flags.isHitting3 = entering;
  else if (name == "Outside4")
    flags.isHitting4 = entering;
  if (o->CompareTag("Inside")) flags.isInside = entering;
}

// Returns true only for a car that is inside, touches no boundary, has check set, moves at 1 km/h
// or less and is in the parking gear. At 3 km/h the same car gets kSlowDownToPark instead.
bool StepSlot(SlotFlags flags, SlotState state, int& status) {
  bool hitting = flags.Any();
  // On a boundary but not yet inside, the previous status and marker colour are kept; only check
  // is set.
  if (!flags.isInside && hitting) {
    state.check = true;
    return false;
  }
  if (!flags.isInside) {
    if (!state.isParking) status = kNotParking;
    SetActive(state.gearImage, false);
    SetMarker(state.marker, kOutsideColour);
    state.check = true;
    return false;
  }
  if (hitting) {
    status = kParkBetter;
    SetActive(state.gearImage, false);
    SetMarker(state.marker, kOnBoundaryColour);
    state.check = true;
    return false;
  }
  // A cleared check means this stay has already been counted, so the marker drops the placed
  // colour and the gear hint goes away until the car leaves or touches a boundary.
  if (state.check) {
    SetMarker(state.marker, kPlacedColour);
  } else {
    SetMarker(state.marker, kOutsideColour);
    SetActive(state.gearImage, false);
  }
  if (state.speedKmh > kStoppedKmh || !state.check) {
    status = kSlowDownToPark;
    return false;
  }
  SetActive(state.gearImage, true);
  // The hint is already showing at this point, so the player is asked for the gear until it
  // matches; a missing gear selector counts as not parked.
  return state.gear && state.gear->direction == kGearForParking;
}

}  // namespace trelvona::challenges

namespace trelvona {

void ParkingSlotRule::DescribeSlot(Fields& f) {
  f.field("isInside", isInside);
  f.field("isHittingAll", isHittingAll);
  f.field("isHitting1", isHitting1);
  f.field("isHitting2", isHitting2);
  f.field("isHitting3", isHitting3);
  f.field("isHitting4", isHitting4);
  f.field("parkingArea", parkingArea);
  f.field("isParking", isParking);
  f.field("parkingStatus", parkingStatus);
  f.field("carController", carController);
  f.field("gear", gear);
  f.op("ChangeParkingStatus", &ParkingSlotRule::ChangeParkingStatus);
}

void ParkingSlotRule::ChangeParkingStatus(int status) { parkingStatus = static_cast<ParkingStatus>(status); }

void ParkingSlotRule::OnTriggerEnter(Collider* other) { challenges::SlotContact(Flags(), other, true); }
void ParkingSlotRule::OnTriggerExit(Collider* other) { challenges::SlotContact(Flags(), other, false); }

bool ParkingSlotRule::StepSlotStatus(bool& check, GameObject* gearImage) {
  isHittingAll = isHitting1 || isHitting2 || isHitting3 || isHitting4;
  // StepSlot works on a plain int, so the values of ParkingStatus must agree with kNotParking,
  // kParkBetter and kSlowDownToPark. The local copy is written back because some paths leave the
  // status unchanged.
  int status = static_cast<int>(parkingStatus);
  bool completed = challenges::StepSlot(
      Flags(), {check, isParking, parkingArea, gearImage, challenges::SpeedKmh(carController), gear}, status);
  parkingStatus = static_cast<ParkingStatus>(status);
  return completed;
}

}  // namespace trelvona
