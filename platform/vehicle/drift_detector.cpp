#include "platform/vehicle/drift_detector.h"

namespace trelvona {

bool DriftDetector::Update(const Sample& s, float dt) {
  bool sliding = s.rearOnGround && s.forwardKmh >= minSpeedKmh_ && s.rearSlipDegrees >= kMinAngle &&
                 s.rearSlipDegrees <= kMaxAngle;
  if (sliding) {
    drifting_ = true;
    grace_ = kGraceSeconds;
  } else if (drifting_) {
    grace_ -= dt;
    // Rolling backwards ends a drift at once; any other dip out of the gate is bridged.
    if (grace_ <= 1e-6f || s.forwardKmh <= 0) drifting_ = false;
  }
  return drifting_;
}

}  // namespace trelvona
