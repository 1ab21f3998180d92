/*
 * Turns a held stick position into a horizontal input limited to -1..1.
 */
#include "platform/vehicle/joystick.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

void Joystick::Describe(Fields& f) {
  f.field("deadZone", deadZone);
  f.field("inputHorizontal", inputHorizontal);
  f.field("pressing", pressing);
  f.op("Hold", &Joystick::Hold);
  f.op("Release", &Joystick::Release);
}

void Joystick::Hold(float value) {
  pressing = true;
  value = std::clamp(value, -1.f, 1.f);
  // Values outside the dead zone are not rescaled: at 0.1, 0.09 gives 0 while 0.2 stays 0.2.
  inputHorizontal = std::fabs(value) < deadZone ? 0.f : value;
}

void Joystick::Release() {
  pressing = false;
  inputHorizontal = 0;
}

}  // namespace trelvona
