#pragma once
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

// A simulated body. The physics backend reads the requested changes (dirty flags) before
// each step and writes the simulated pose and velocities back after it.
class Rigidbody : public Component {
  TRELVONA_COMPONENT(Rigidbody)
 public:
  float mass = 1;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0;
  float angularDrag = 0.05f;
  Vector3 centerOfMass;

  void Describe(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Vector3 velocity() const { return velocity_; }
  Vector3 angularVelocity() const { return angularVelocity_; }
  void set_velocity(const Vector3& v) {
    velocity_ = v;
    velocityDirty = true;
  }
  void set_angularVelocity(const Vector3& v) {
    angularVelocity_ = v;
    velocityDirty = true;
  }
  void AddForce(const Vector3& f) { pendingForce += f; }
  void Sleep() { sleepRequested = true; }
  void WakeUp() {
    sleepRequested = false;
    wakeRequested = true;
  }
  bool IsSleeping() const { return sleeping; }

  // Backend side.
  void* backendHandle = nullptr;
  bool velocityDirty = false;
  bool sleepRequested = false;
  bool wakeRequested = false;
  bool sleeping = false;
  Vector3 pendingForce;
  void SetSimulatedVelocity(const Vector3& v, const Vector3& w) {
    velocity_ = v;
    angularVelocity_ = w;
  }

 private:
  Vector3 velocity_, angularVelocity_;
  bool registered_ = false;
};

}  // namespace trelvona
