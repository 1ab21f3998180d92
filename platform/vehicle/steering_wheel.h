#pragma once
// The on-screen steering wheel: turned to a signed input (-1 full left .. 1 full right)
// while held, it returns to the centre when let go.
#include "platform/engine/component.h"

namespace trelvona {

class SteeringWheel : public Component {
  TRELVONA_COMPONENT(SteeringWheel)
 public:
  float maximumSteerAngle = 270;  // degrees of wheel rotation at full lock (drawn)
  float resetSpeed = 3;           // back towards the centre per second, as input
  float input = 0;
  bool pressing = false;

  void Describe(Fields& f) override;
  void Update() override;
  void Hold(float value);
  void Release() { pressing = false; }
  float angle() const { return input * maximumSteerAngle; }
};

}  // namespace trelvona
