#pragma once
// Drives a car to a point through its own inputs only, as a player would: steers towards
// the target, holds a cruising speed, slows so it can stop on the spot, and brakes to a
// stop within half a metre. Behind the script line `drive REF TARGET [KMH] [TIMEOUT]`.
#include "platform/engine/math.h"
#include "platform/vehicle/vehicle_inputs.h"

namespace trelvona {

class Autopilot {
 public:
  enum class Status { Idle, Driving, Arrived, Failed };
  static constexpr float kArriveRadius = 0.5f;  // m
  static constexpr float kStoppedKmh = 0.5f;

  void Start(const Vector3& target, float cruiseKmh = 20, float timeoutSeconds = 60);
  // One fixed step with the car's pose and signed speed; returns the inputs to apply.
  VehicleInputs Step(const Vector3& position, const Quaternion& rotation, float speedKmh, float dt);
  Status status() const { return status_; }
  float DistanceTo(const Vector3& position) const;

 private:
  Vector3 target_;
  float cruiseKmh_ = 20;
  float timeLeft_ = 0;
  Status status_ = Status::Idle;
};

}  // namespace trelvona
