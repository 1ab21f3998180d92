#pragma once
// Puts an Autopilot at the wheel of the car on this object; the script runner's `drive`
// line starts it and waits for arrival or failure. While it drives, the touch controls
// leave the car alone.
#include "platform/engine/component.h"
#include "platform/vehicle/autopilot.h"

namespace trelvona {

class VehicleAutopilot : public Component {
  TRELVONA_COMPONENT(VehicleAutopilot)
 public:
  void Drive(const Vector3& target, float kmh = 20, float timeoutSeconds = 60, std::vector<Vector3> via = {});
  void FixedUpdate() override;
  Autopilot::Status status() const { return pilot_.status(); }
  size_t viaLeft() const { return pilot_.viaLeft(); }
  bool done() const { return status() == Autopilot::Status::Arrived || status() == Autopilot::Status::Failed; }

 private:
  Autopilot pilot_;
};

}  // namespace trelvona
