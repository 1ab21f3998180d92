#pragma once
// The slot rule that the parking detector and the city events' parking rule share: the
// footprint's contacts with a slot's "Inside" volume and its four boundary triggers, and
// the per-frame status step with the marker colours.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Collider;
class GameObject;
class GearSelector;
class Material;
class VehicleController;

namespace challenges {

// Status values, as both rules number them.
enum SlotStatus {
  kNotParking = 0,
  kParkBetter = 1,
  kSlowDownToPark = 2,
  kParkingCanCompleted = 3,
  kParkingCompleted = 4
};

struct SlotFlags {
  bool& isInside;
  bool& isHitting1;
  bool& isHitting2;
  bool& isHitting3;
  bool& isHitting4;
  bool Any() const { return isHitting1 || isHitting2 || isHitting3 || isHitting4; }
  void Clear() { isInside = isHitting1 = isHitting2 = isHitting3 = isHitting4 = false; }
};

// A footprint contact: "Outside1".."Outside4" by name (first match only), "Inside" by tag.
void SlotContact(SlotFlags flags, const Collider* other, bool entering);

struct SlotState {
  bool& check;
  bool isParking;
  Material* marker;
  GameObject* gearImage;
  float speedKmh;
  const GearSelector* gear;
};

// One frame of the status step; returns true when the slot is completed this frame.
// `status` is written only with the values the step sets.
bool StepSlot(SlotFlags flags, SlotState state, int& status);

}  // namespace challenges

// The fields both rules open with, in their declaration order, and the contact and
// status steps over them. Not registered: only its two rules are.
class ParkingSlotRule : public Component {
 public:
  enum class ParkingStatus { NotParking, ParkBetter, SlowDownToPark, ParkingCanCompleted, ParkingCompleted };

  bool isInside = false;
  bool isHittingAll = false;
  bool isHitting1 = false, isHitting2 = false, isHitting3 = false, isHitting4 = false;
  Material* parkingArea = nullptr;
  bool isParking = false;
  ParkingStatus parkingStatus = ParkingStatus::NotParking;
  Ref<VehicleController> carController;
  Ref<GearSelector> gear;

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;

  void ChangeParkingStatus(int status);

 protected:
  void DescribeSlot(Fields& f);
  challenges::SlotFlags Flags() { return {isInside, isHitting1, isHitting2, isHitting3, isHitting4}; }
  // The frame's contact summary and status step; true when the slot is completed now.
  bool StepSlotStatus(bool& check, GameObject* gearImage);
};

}  // namespace trelvona
