/*
 * Turns a car's state into a fixed 74-byte record and back: a version byte, 18 floats and a flags
 * byte. Write() and Read() must list the floats in the same order, since nothing on the wire names
 * them.
 */
#include "platform/vehicle/vehicle_sync_record.h"

#include <bit>
#include <cstring>

namespace trelvona {

namespace {

// Little-endian floats on the wire whatever the machine.
void PutFloat(std::vector<std::uint8_t>& out, float f) {
  auto u = std::bit_cast<std::uint32_t>(f);
  // Lowest byte first: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

float GetFloat(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return std::bit_cast<float>(u);
}

// Bits of the last byte, so a running car in reverse sends 3.
constexpr std::uint8_t kEngineRunning = 1, kReverse = 2;

}  // namespace

void VehicleSyncRecord::Write(std::vector<std::uint8_t>& out) const {
  out.push_back(kVersion);
  for (float f : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w, velocity.x,
                  velocity.y, velocity.z, angularVelocity.x, angularVelocity.y, angularVelocity.z, inputs.gas,
                  inputs.brake, inputs.steer, inputs.handbrake, inputs.boost})
    PutFloat(out, f);
  out.push_back(static_cast<std::uint8_t>((engineRunning ? kEngineRunning : 0) | (inputs.reverse ? kReverse : 0)));
}

bool VehicleSyncRecord::Read(const std::uint8_t* data, size_t size, size_t& offset) {
  // The offset is compared first because size - offset is unsigned and would wrap to a huge
  // number. With size 80 and offset 10, only 70 bytes are left and the record is refused.
  if (offset > size || size - offset < kSize || data[offset] != kVersion) return false;
  const std::uint8_t* p = data + offset + 1;
  float v[18];
  for (float& f : v) {
    f = GetFloat(p);
    p += 4;
  }
  position = {v[0], v[1], v[2]};
  rotation = {v[3], v[4], v[5], v[6]};
  velocity = {v[7], v[8], v[9]};
  angularVelocity = {v[10], v[11], v[12]};
  // After 18 floats p has moved 72 bytes and points at the flags.
  inputs = {v[13], v[14], v[15], v[16], v[17], (*p & kReverse) != 0};
  engineRunning = (*p & kEngineRunning) != 0;
  offset += kSize;
  return true;
}

}  // namespace trelvona
