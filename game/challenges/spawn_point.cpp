/*
 * Moves the player's car to the pose of the marker. Awake chooses the car and Start places it, so
 * the choice is made before it is needed.
 */
#include "game/challenges/spawn_point.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/profile_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

void SpawnPoint::Describe(Fields& f) {
  f.field("playerCar", playerCar);
  f.field("spawnPoint", spawnPoint);
  f.field("cars", cars);
}

void SpawnPoint::Awake() {
  // Online the car is found by its tag, since the game mode controller destroys the offline car
  // container.
  if (challenges::GameMode(*this) == keys::kGameModeMultiplayer)
    playerCar = engine().FindWithTag("Player");
  else
    playerCar = challenges::SelectedCar(*this, cars);
}

void SpawnPoint::Start() {
  // A missing car or marker leaves everything where it is.
  if (!playerCar || !spawnPoint) return;
  Vector3 p = spawnPoint->transform().position();
  Quaternion r = spawnPoint->transform().rotation();
  // A car moves through its own body, or physics would put it back where it was.
  if (auto* controller = playerCar->GetComponent<VehicleController>()) {
    controller->Place(p, r);
    return;
  }
  playerCar->transform().set_position(p);
  playerCar->transform().set_rotation(r);
}

}  // namespace trelvona
