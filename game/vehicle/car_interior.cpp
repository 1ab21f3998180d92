#include "game/vehicle/car_interior.h"

#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_camera.h"

namespace trelvona {

void CarInterior::Describe(Fields& f) {
  f.field("carExterior", carExterior);
  f.field("carInterior", carInterior);
  f.field("Camera", Camera);
  f.op("InteriorCam", &CarInterior::InteriorCam);
}

void CarInterior::Start() {
  // Online cars are made from templates, which cannot point at the scene's camera.
  if (InMultiplayerMode(*this)) Camera = engine().Find(std::string(kVehicleCameraName));
}

void CarInterior::InteriorCam() {
  auto* camera = Camera ? Camera->GetComponent<VehicleCamera>() : nullptr;
  bool cockpit = camera && camera->firstPerson();
  if (carExterior) carExterior->SetActive(!cockpit);
  if (carInterior) carInterior->SetActive(cockpit);
}

}  // namespace trelvona
