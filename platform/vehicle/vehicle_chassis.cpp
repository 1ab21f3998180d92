/*
 * Turns the controller's speed and steering into pitch and roll on this object's local rotation.
 * Acceleration is the change in speed between two updates, so OnEnable and LateUpdate share
 * lastSpeed_.
 */
#include "platform/vehicle/vehicle_chassis.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

void VehicleChassis::Describe(Fields& f) {
  f.field("pitchPerAcceleration", pitchPerAcceleration);
  f.field("rollPerSteer", rollPerSteer);
  f.field("maxLean", maxLean);
  f.field("sharpness", sharpness);
  f.property("pitch", [this] { return Value::Number(pitch_); });
  f.property("roll", [this] { return Value::Number(roll_); });
}

void VehicleChassis::OnEnable() {
  controller_ = gameObject()->GetComponentInParent<VehicleController>();
  // Starting from the present speed matters: from 0, a car enabled at 72 km/h would seem to gain
  // 20 m/s in one frame.
  lastSpeed_ = controller_ ? controller_->speed() / 3.6f : 0.f;
}

void VehicleChassis::LateUpdate() {
  float dt = engine().time().deltaTime;
  if (!controller_ || dt <= 0) return;
  float speed = controller_->speed() / 3.6f;
  float acceleration = (speed - lastSpeed_) / dt;
  lastSpeed_ = speed;
  float wantPitch = std::clamp(-acceleration * pitchPerAcceleration, -maxLean, maxLean);
  // Half lock at 50 km/h asks for 2.5 * 0.5 * 0.5, about 0.6 degrees.
  float wantRoll =
      std::clamp(controller_->steerInput * rollPerSteer * std::fabs(speed) / (100 / 3.6f), -maxLean, maxLean);
  float t = 1.f - std::exp(-sharpness * dt);
  pitch_ += (wantPitch - pitch_) * t;
  roll_ += (wantRoll - roll_) * t;
  transform().set_localEulerAngles({pitch_, 0, roll_});
}

}  // namespace trelvona
