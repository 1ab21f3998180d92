#pragma once
// What a driver asks of a car in one tick. The touch controls, the autopilot, the network
// copy and replays all write this one value, and the car reads nothing else.
namespace trelvona {

struct VehicleInputs {
  float gas = 0;         // 0..1
  float brake = 0;       // 0..1
  float steer = 0;       // -1 full left .. 1 full right
  float handbrake = 0;   // 0..1
  float boost = 0;       // 0..1, nitrous
  bool reverse = false;  // the gear selector is in reverse: gas drives backwards
  bool operator==(const VehicleInputs&) const = default;
};

}  // namespace trelvona
