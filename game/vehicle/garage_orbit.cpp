#include "game/vehicle/garage_orbit.h"

#include "game/vehicle/orbit.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void GarageOrbit::Describe(Fields& f) {
  f.field("camera", camera);
  f.op("OrbitOff", &GarageOrbit::OrbitOff);
  f.op("OrbitOn", &GarageOrbit::OrbitOn);
}

void GarageOrbit::OrbitOff() { SetOrbit(false); }
void GarageOrbit::OrbitOn() { SetOrbit(true); }

void GarageOrbit::SetOrbit(bool on) {
  if (!camera) return;
  if (auto* orbit = camera->GetComponent<Orbit>()) orbit->set_enabled(on);
}

}  // namespace trelvona
