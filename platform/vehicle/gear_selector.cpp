#include "platform/vehicle/gear_selector.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(GearSelector);

void GearSelector::Describe(Fields& f) {
  f.field("direction", direction);
  f.op("SetDirection", &GearSelector::SetDirection);
}

void GearSelector::Update() {
  VehicleController* v = VehicleRegistry::For(engine()).activePlayerVehicle();
  if (!v || !v->canControl || v->externalController) return;
  v->reverseGear = direction == kReverse;
  v->parkGear = direction == kPark;
}

}  // namespace trelvona
