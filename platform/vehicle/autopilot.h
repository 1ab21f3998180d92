#pragma once
// Drives a car to a point through its own inputs only, as a player would: steers towards
// the target, holds a cruising speed, slows so it can stop on the spot, and brakes to a
// stop within half a metre. Given points to pass on the way (a route along the roads), it
// drives through them in order first, slowing for the corners between them. Behind the
// script line `drive REF TARGET [KMH] [TIMEOUT]`.
#include <vector>

#include "platform/engine/math.h"
#include "platform/vehicle/vehicle_inputs.h"

namespace trelvona {

class Autopilot {
 public:
  enum class Status { Idle, Driving, Arrived, Failed };
  static constexpr float kArriveRadius = 0.5f;  // m
  static constexpr float kStoppedKmh = 0.5f;

  void Start(const Vector3& target, float cruiseKmh = 20, float timeoutSeconds = 60, std::vector<Vector3> via = {});
  // One fixed step with the car's pose and signed speed; returns the inputs to apply.
  VehicleInputs Step(const Vector3& position, const Quaternion& rotation, float speedKmh, float dt);
  Status status() const { return status_; }
  float DistanceTo(const Vector3& position) const;
  size_t viaLeft() const { return via_.size() - next_; }

 private:
  // Drops the route points the car has reached; returns the one to steer for.
  Vector3 Aim(const Vector3& position, float speedKmh);
  // The fastest speed that still makes the next corner of the route.
  float CornerSpeed(const Vector3& position) const;
  float RouteLeft(const Vector3& position) const;
  Vector3 target_;
  std::vector<Vector3> via_;
  size_t next_ = 0;
  float cruiseKmh_ = 20;
  float timeLeft_ = 0;
  Status status_ = Status::Idle;
};

}  // namespace trelvona
