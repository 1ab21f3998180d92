/*
 * Keeps a gear choice and copies it every frame into the active player vehicle as two flags,
 * reverse and park. SetDirection and Cycle change the choice only while that vehicle accepts
 * control; Update then passes it on.
 */
#include "platform/vehicle/gear_selector.h"

#include "platform/engine/engine.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_registry.h"

namespace trelvona {

void GearSelector::Describe(Fields& f) {
  f.field("direction", direction);
  f.field("label", label);
  f.op("SetDirection", &GearSelector::SetDirection);
  f.op("Cycle", &GearSelector::Cycle);
}

const char* GearSelector::Letter(int d) {
  switch (d) {
    case kDrive: return "D";
    case kReverse: return "R";
    case kPark: return "P";
    default: return "";
  }
}

namespace {
// A car that takes no control (held at the end of a level) keeps its gear, and so does
// the control.
bool Held(Engine& engine) {
  VehicleController* v = VehicleRegistry::For(engine).activePlayerVehicle();
  // With no active vehicle nothing is held, so the gear can still be chosen.
  return v && !v->canControl;
}
}  // namespace

void GearSelector::SetDirection(int d) {
  if (Held(engine())) return;
  direction = d;
  ShowLetter();
}

void GearSelector::Cycle() {
  switch (direction) {
    case kDrive: SetDirection(kReverse); break;
    case kReverse: SetDirection(kPark); break;
    // Park leads here, and so does any value that is no gear.
    default: SetDirection(kDrive); break;
  }
}

void GearSelector::ShowLetter() {
  if (label) label->text = Letter(direction);
}

void GearSelector::Update() {
  // Repeated each frame because `direction` is public and can change without SetDirection.
  ShowLetter();
  VehicleController* v = VehicleRegistry::For(engine()).activePlayerVehicle();
  if (!v || !v->canControl || v->externalController) return;
  // Both flags are written each time, so drive clears the two of them.
  v->reverseGear = direction == kReverse;
  v->parkGear = direction == kPark;
}

}  // namespace trelvona
