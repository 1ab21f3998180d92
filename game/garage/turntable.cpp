#include "game/garage/turntable.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/transform.h"

namespace trelvona {

void Turntable::Describe(Fields& f) {
  f.field("load", load);
  f.field("speed", speed);
  f.field("angle", angle);
}

void Turntable::Update() {
  // Unscaled, so a paused garage screen still shows the car going round.
  angle = std::fmod(angle + speed * engine().time().unscaledDeltaTime, 360.f);
  Quaternion yaw = Quaternion::Euler(0, angle, 0);
  transform().set_localRotation(yaw);
  if (load) load->transform().set_localRotation(yaw);
}

}  // namespace trelvona
