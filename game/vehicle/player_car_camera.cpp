/*
 * Offline, Start uses the camera set on the component; in multiplayer it looks one up by name, for
 * a locally owned car only. Follow sets the target if it finds a VehicleCamera.
 */
#include "game/vehicle/player_car_camera.h"

#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_camera.h"

namespace trelvona {

void playerCarCamera::Describe(Fields& f) {
  f.field("carCamera", carCamera);
  f.field("playerCar", playerCar);
}

void playerCarCamera::Start() {
  if (InMultiplayerMode(*this)) {
    if (!OwnedLocally(playerCar)) return;
    carCamera = engine().Find(std::string(kVehicleCameraName));
  }
  Follow();
}

void playerCarCamera::Follow() {
  if (auto* camera = FindComponentOn<VehicleCamera>(carCamera)) camera->SetTarget(playerCar);
}

}  // namespace trelvona
