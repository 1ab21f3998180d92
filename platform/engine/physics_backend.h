#pragma once
// The seam between the engine and a physics simulation. The engine owns contact
// bookkeeping (enter/stay/exit, delivery to both sides); a backend simulates bodies,
// reports which collider pairs touch after each step and answers ray casts.
#include <limits>

#include "platform/engine/collision.h"

namespace trelvona {

class Collider;
class Rigidbody;
class Engine;

class PhysicsBackend {
 public:
  virtual ~PhysicsBackend() = default;
  // Colliders and bodies become live or leave the simulation with their component.
  virtual void AddCollider(Collider*) = 0;
  virtual void RemoveCollider(Collider*) = 0;
  virtual void AddRigidbody(Rigidbody*) = 0;
  virtual void RemoveRigidbody(Rigidbody*) = 0;
  // One simulation step of dt seconds. During or after it the backend calls
  // Engine::ReportTouch for every pair of colliders touching at the end of the step.
  virtual void Step(Engine& engine, float dt) = 0;
  virtual bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                       bool hitTriggers) = 0;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace trelvona
