#pragma once
// The chassis motion of a car: leans the body model (the object it sits on, a child of
// the car) back under acceleration, forward under braking and out of a turn. Starts
// switched off in the scene; the driving scene switches it on once the car has settled.
#include "platform/engine/component.h"

namespace trelvona {

class VehicleController;

class VehicleChassis : public Component {
  TRELVONA_COMPONENT(VehicleChassis)
 public:
  float pitchPerAcceleration = 0.25f;  // degrees per m/s² along the heading
  float rollPerSteer = 2.5f;           // degrees at full lock and 100 km/h
  float maxLean = 5;                   // degrees
  float sharpness = 6;                 // per second; higher follows tighter

  void Describe(Fields& f) override;
  void OnEnable() override;
  void LateUpdate() override;
  float pitch() const { return pitch_; }
  float roll() const { return roll_; }

 private:
  VehicleController* controller_ = nullptr;
  float lastSpeed_ = 0;  // m/s
  float pitch_ = 0, roll_ = 0;
};

}  // namespace trelvona
