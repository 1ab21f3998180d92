#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

namespace {
constexpr float kPlannedDeceleration = 2.5f;  // m/s^2: gentle enough to stop on the mark
constexpr float kFullSteerDegrees = 30;        // heading error that asks for full lock
}  // namespace

void Autopilot::Start(const Vector3& target, float cruiseKmh, float timeoutSeconds) {
  target_ = target;
  cruiseKmh_ = std::max(cruiseKmh, 1.f);
  timeLeft_ = timeoutSeconds;
  status_ = Status::Driving;
}

float Autopilot::DistanceTo(const Vector3& p) const {
  Vector3 d = target_ - p;
  d.y = 0;
  return d.Magnitude();
}

VehicleInputs Autopilot::Step(const Vector3& position, const Quaternion& rotation, float speedKmh, float dt) {
  VehicleInputs in;
  if (status_ != Status::Driving) {
    in.brake = status_ == Status::Arrived ? 1.f : 0.f;
    return in;
  }
  timeLeft_ -= dt;
  float distance = DistanceTo(position);
  if (distance <= kArriveRadius && std::fabs(speedKmh) <= kStoppedKmh) {
    status_ = Status::Arrived;
    in.brake = 1;
    return in;
  }
  if (timeLeft_ <= 0) {
    status_ = Status::Failed;
    in.brake = 1;
    return in;
  }
  Vector3 local = rotation.Inverse() * (target_ - position);
  float heading = std::atan2(local.x, local.z) * mathf::kRad2Deg;
  in.steer = std::clamp(heading / kFullSteerDegrees, -1.f, 1.f);
  // The fastest speed from which the car still stops at the target, capped by the cruise.
  float stopping = std::sqrt(2 * kPlannedDeceleration * std::max(distance - 0.2f, 0.f)) * 3.6f;
  float wanted = std::min(cruiseKmh_, stopping);
  if (std::fabs(heading) > 60) wanted = std::min(wanted, 12.f);  // turn tight and slow
  if (distance <= kArriveRadius) wanted = 0;
  float error = wanted - speedKmh;
  if (error > 0.5f) {
    in.gas = std::clamp(error / 10, 0.15f, 1.f);
  } else if (error < -1.5f || wanted == 0) {
    in.brake = std::clamp(-error / 10, 0.2f, 1.f);
  }
  return in;
}

}  // namespace trelvona
