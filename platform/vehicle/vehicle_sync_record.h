#pragma once
// One network tick of a car: where it is, how it moves, what its driver asks and whether
// its engine runs. Written by the owner, read by every copy, as bytes the net package
// carries as they are.
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/vehicle/vehicle_inputs.h"

namespace trelvona {

struct VehicleSyncRecord {
  static constexpr std::uint8_t kVersion = 1;
  static constexpr size_t kSize = 1 + 4 * (3 + 4 + 3 + 3 + 5) + 1;

  Vector3 position;
  Quaternion rotation;
  Vector3 velocity;
  Vector3 angularVelocity;
  VehicleInputs inputs;
  bool engineRunning = true;

  void Write(std::vector<std::uint8_t>& out) const;
  // False (and nothing read) for a record too short or of another version.
  bool Read(const std::uint8_t* data, size_t size, size_t& offset);
  bool operator==(const VehicleSyncRecord&) const = default;
};

}  // namespace trelvona
