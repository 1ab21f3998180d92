#pragma once
// How the driving controls, cameras and settings find the player's car: offline it is the
// child of a cars container named by "SelectedCar"; in an online room every player's car
// is tagged "Player" and only the one whose network component is ours belongs to us.
#include <string_view>

#include "game/core/driven_car.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_network_sync.h"

namespace trelvona {

// Object names other scene files and components look up.
inline constexpr std::string_view kDrivingControlsName = "DrivingControls";
inline constexpr std::string_view kVehicleCameraName = "CarCamera";
inline constexpr std::string_view kPlayerTag = "Player";
inline constexpr std::string_view kCarsContainerName = "Cars";

inline bool InMultiplayerMode(const Component& c) {
  return SecurePrefs(c).GetString(keys::kGameMode, "") == keys::kGameModeMultiplayer;
}

// A car without a network component is nobody's copy: it is not ours either.
inline bool OwnedLocally(const GameObject* car) {
  if (!car) return false;
  auto* sync = car->GetComponent<VehicleNetworkSync>();
  return sync && sync->isMine;
}

// The car the player drives (see DrivenCarName). The scene may leave the container unset
// when the cars live in another scene file.
inline GameObject* DrivenCarUnder(const Component& c, GameObject* cars) {
  if (!cars) cars = c.engine().Find(std::string(kCarsContainerName));
  if (!cars) return nullptr;
  return cars->FindChild(DrivenCarName(c));
}

}  // namespace trelvona
