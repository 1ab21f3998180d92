/*
 * Jumps to the position of a "Player"-tagged object, then becomes its child; without one it stays
 * where it is.
 */
#include "game/vehicle/set_parent_to_car.h"

#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/engine.h"

namespace trelvona {

void SetParentToCar::Start() {
  GameObject* car = engine().FindWithTag(std::string(kPlayerTag));
  if (!car) return;
  transform().set_position(car->transform().position());
  gameObject()->SetParent(car, true);
}

}  // namespace trelvona
