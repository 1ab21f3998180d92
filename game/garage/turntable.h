#pragma once
// The showroom's turntable: turns slowly about the vertical and carries the garage's cars
// round with it, so the player sees every side of the car on show.
#include "platform/engine/component.h"

namespace trelvona {

class Turntable : public Component {
  TRELVONA_COMPONENT(Turntable)
 public:
  Ref<GameObject> load;  // turned with the disc (the garage's cars)
  float speed = 10;      // degrees per second
  float angle = 0;       // the yaw reached, degrees

  void Describe(Fields& f) override;
  void Update() override;
};

}  // namespace trelvona
