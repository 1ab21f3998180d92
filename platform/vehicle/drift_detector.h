#pragma once
// Decides whether a car is drifting from the slip angle at its rear axle. A tight turn
// with full grip reads a few degrees there while a slide reads tens, which the body's
// slip or the tyres' skid ratio cannot tell apart. A short grace window keeps the flag
// from flickering off between steps of one slide.
namespace trelvona {

class DriftDetector {
 public:
  static constexpr float kMinAngle = 14.f;   // degrees
  static constexpr float kMaxAngle = 82.5f;  // beyond this the car is spinning, not drifting
  static constexpr float kGraceSeconds = 0.3f;

  struct Sample {
    float rearSlipDegrees = 0;  // angle between the rear axle's velocity and the car's heading
    float forwardKmh = 0;       // signed along the heading
    bool rearOnGround = true;
  };

  void SetMinSpeed(float kmh) { minSpeedKmh_ = kmh; }
  float minSpeed() const { return minSpeedKmh_; }
  // One step of dt seconds; returns the drifting-now flag.
  bool Update(const Sample& s, float dt);
  bool drifting() const { return drifting_; }
  void Reset() {
    drifting_ = false;
    grace_ = 0;
  }

 private:
  float minSpeedKmh_ = 50;
  float grace_ = 0;
  bool drifting_ = false;
};

}  // namespace trelvona
