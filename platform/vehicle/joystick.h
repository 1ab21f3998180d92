#pragma once
// The on-screen joystick: a signed horizontal input while the stick is held off centre
// (inside the dead zone it reads 0), back to 0 the moment it is let go.
#include "platform/engine/component.h"

namespace trelvona {

class Joystick : public Component {
  TRELVONA_COMPONENT(Joystick)
 public:
  float deadZone = 0.1f;
  float inputHorizontal = 0;
  bool pressing = false;

  void Describe(Fields& f) override;
  void Hold(float value);
  void Release();
};

}  // namespace trelvona
