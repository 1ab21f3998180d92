#include "game/vehicle/change_camera_button.h"

#include "game/vehicle/car_interior.h"
#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_chassis.h"

namespace trelvona {

namespace {
constexpr float kChassisDelay = 0.1f;
}

void ChangeCameraButton::Describe(Fields& f) {
  f.field("cars", cars);
  f.field("playerCar", playerCar);
  f.op("ChangeCamera", &ChangeCameraButton::ChangeCamera);
  f.op("Chassis", &ChangeCameraButton::Chassis);
}

void ChangeCameraButton::Start() {
  playerCar = InMultiplayerMode(*this) ? engine().FindWithTag(std::string(kPlayerTag)) : DrivenCarUnder(*this, cars);
  Invoke([this] { Chassis(); }, kChassisDelay);
}

void ChangeCameraButton::ChangeCamera() {
  // Online our car arrives from the room service a few frames after the city starts, so
  // at start there may have been no car to find yet.
  if (!playerCar && InMultiplayerMode(*this)) playerCar = engine().FindWithTag(std::string(kPlayerTag));
  if (auto* interior = playerCar ? playerCar->GetComponent<CarInterior>() : nullptr) interior->InteriorCam();
}

void ChangeCameraButton::Chassis() {
  if (!playerCar) return;
  if (auto* chassis = playerCar->GetComponentInChildren<VehicleChassis>(true)) chassis->set_enabled(true);
}

}  // namespace trelvona
