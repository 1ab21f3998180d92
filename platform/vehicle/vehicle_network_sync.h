#pragma once
// Keeps the copies of a networked car in step with its owner. The owner writes one
// record per network tick; a copy reads them, takes the owner's inputs and engine state,
// and is pulled towards the owner's pose (snapped when it is too far off).
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/vehicle/vehicle_sync_record.h"

namespace trelvona {

class VehicleController;

class VehicleNetworkSync : public Component {
  TRELVONA_COMPONENT(VehicleNetworkSync)
 public:
  bool isMine = true;        // this client owns the car
  float snapDistance = 4;    // m: farther than this and the copy jumps
  float correctionRate = 5;  // per second: how fast the copy closes the gap

  void Describe(Fields& f) override;
  void FixedUpdate() override;
  // Owner: appends this tick's record.
  void Write(std::vector<std::uint8_t>& out) const;
  // Copy: takes a received record; false when it is not one.
  bool Read(const std::uint8_t* data, size_t size, size_t& offset);
  const VehicleSyncRecord& last() const { return last_; }

 private:
  VehicleController* controller() const;
  VehicleSyncRecord last_;
  bool pending_ = false;
};

}  // namespace trelvona
