#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

namespace trelvona {

namespace {
constexpr float kPlannedDeceleration = 2.5f;  // m/s^2: gentle enough to stop on the mark
constexpr float kFullSteerDegrees = 30;       // heading error that asks for full lock
constexpr float kCornerKmh = 24;              // through a junction's turn
constexpr float kPassRadius = 4;              // a route point counts as passed this near

float Flat(const Vector3& a, const Vector3& b) {
  Vector3 d = a - b;
  d.y = 0;
  return d.Magnitude();
}
}  // namespace

void Autopilot::Start(const Vector3& target, float cruiseKmh, float timeoutSeconds, std::vector<Vector3> via) {
  target_ = target;
  via_ = std::move(via);
  next_ = 0;
  cruiseKmh_ = std::max(cruiseKmh, 1.f);
  timeLeft_ = timeoutSeconds;
  status_ = Status::Driving;
}

Vector3 Autopilot::Aim(const Vector3& position, float speedKmh) {
  float reach = std::max(kPassRadius, std::fabs(speedKmh) / 3.6f * 0.6f);
  while (next_ < via_.size() && Flat(via_[next_], position) < reach) ++next_;
  // A point already behind the car while the one after it is nearer counts as passed.
  while (next_ + 1 < via_.size() && Flat(via_[next_ + 1], position) < Flat(via_[next_ + 1], via_[next_])) ++next_;
  return next_ < via_.size() ? via_[next_] : target_;
}

float Autopilot::RouteLeft(const Vector3& position) const {
  if (next_ >= via_.size()) return DistanceTo(position);
  float left = Flat(via_[next_], position);
  for (size_t i = next_ + 1; i < via_.size(); ++i) left += Flat(via_[i], via_[i - 1]);
  return left + Flat(target_, via_.back());
}

float Autopilot::CornerSpeed(const Vector3& position) const {
  float limit = 1e9f;
  float ahead = 0;
  Vector3 from = position;
  for (size_t i = next_; i < via_.size() && ahead < 60; ++i) {
    ahead += Flat(via_[i], from);
    // Two points on, so a curve of many small bends (a roundabout) reads as the turn it is.
    Vector3 after = i + 2 < via_.size() ? via_[i + 2] : target_;
    Vector3 in = via_[i] - from, out = after - via_[i];
    in.y = out.y = 0;
    if (in.Magnitude() > 0.1f && out.Magnitude() > 0.1f) {
      float turn = std::acos(std::clamp(Vector3::Dot(in.Normalized(), out.Normalized()), -1.f, 1.f)) * mathf::kRad2Deg;
      if (turn > 25) {
        float corner = kCornerKmh / 3.6f;
        limit =
            std::min(limit, std::sqrt(corner * corner + 2 * kPlannedDeceleration * std::max(ahead - 2, 0.f)) * 3.6f);
      }
    }
    from = via_[i];
  }
  return limit;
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
  Vector3 aim = Aim(position, speedKmh);
  float distance = RouteLeft(position);
  if (next_ >= via_.size() && distance <= kArriveRadius && std::fabs(speedKmh) <= kStoppedKmh) {
    status_ = Status::Arrived;
    in.brake = 1;
    return in;
  }
  if (timeLeft_ <= 0) {
    status_ = Status::Failed;
    in.brake = 1;
    return in;
  }
  Vector3 local = rotation.Inverse() * (aim - position);
  float heading = std::atan2(local.x, local.z) * mathf::kRad2Deg;
  in.steer = std::clamp(heading / kFullSteerDegrees, -1.f, 1.f);
  // The fastest speed from which the car still stops at the target, capped by the cruise.
  float stopping = std::sqrt(2 * kPlannedDeceleration * std::max(distance - 0.2f, 0.f)) * 3.6f;
  float wanted = std::min({cruiseKmh_, stopping, CornerSpeed(position)});
  if (std::fabs(heading) > 60) wanted = std::min(wanted, 12.f);  // turn tight and slow
  if (next_ >= via_.size() && distance <= kArriveRadius) wanted = 0;
  float error = wanted - speedKmh;
  if (error > 0.5f) {
    in.gas = std::clamp(error / 10, 0.15f, 1.f);
  } else if (error < -1.5f || wanted == 0) {
    in.brake = std::clamp(-error / 10, 0.2f, 1.f);
  }
  return in;
}

}  // namespace trelvona
