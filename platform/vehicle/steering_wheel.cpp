/*
 * Takes the held steering input directly and eases it back to zero once released.
 */
#include "platform/vehicle/steering_wheel.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace trelvona {

void SteeringWheel::Describe(Fields& f) {
  f.field("maximumSteerAngle", maximumSteerAngle);
  f.field("resetSpeed", resetSpeed);
  f.field("input", input);
  f.field("pressing", pressing);
  f.op("Hold", &SteeringWheel::Hold);
  f.op("Release", &SteeringWheel::Release);
}

void SteeringWheel::Hold(float value) {
  pressing = true;
  input = std::clamp(value, -1.f, 1.f);
}

void SteeringWheel::Update() {
  // Unscaled time lets the wheel centre during a pause; at speed 3, full lock takes a third of a
  // second.
  if (!pressing) input = mathf::MoveTowards(input, 0, resetSpeed * engine().time().unscaledDeltaTime);
}

}  // namespace trelvona
