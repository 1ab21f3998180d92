#pragma once
// The slot rule that the parking detector and the city events' parking rule share: the
// footprint's contacts with a slot's "Inside" volume and its four boundary triggers, and
// the per-frame status step with the marker colours. Not a component.
#include <string>

namespace trelvona {

class Collider;
class GameObject;
class GearSelector;
class Material;

namespace challenges {

// Status values, as both rules number them.
enum SlotStatus { kNotParking = 0, kParkBetter = 1, kSlowDownToPark = 2, kParkingCanCompleted = 3, kParkingCompleted = 4 };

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
}  // namespace trelvona
