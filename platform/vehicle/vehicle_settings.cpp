/*
 * Creates the engine's settings on first use and passes changes of the controls on to the
 * listeners in VehicleRegistry.
 */
#include "platform/vehicle/vehicle_settings.h"

#include <memory>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_registry.h"

namespace trelvona {

VehicleSettings& VehicleSettings::For(Engine& engine) {
  auto* s = engine.Service<VehicleSettings>();
  if (!s) {
    s = engine.Own(std::make_unique<VehicleSettings>(engine));
    engine.SetService(s);
  }
  return *s;
}

void VehicleSettings::SetControllerType(ControllerType type) {
  if (type == controllerType_) return;
  // Stored before the event is raised, so a listener that reads the settings back sees the new
  // type.
  controllerType_ = type;
  VehicleRegistry::For(engine_).RaiseMainControllerChanged();
}

void VehicleSettings::SetMobileController(int kind) {
  if (kind == mobileController_) return;
  mobileController_ = kind;
  VehicleRegistry::For(engine_).RaiseMainControllerChanged();
}

}  // namespace trelvona
