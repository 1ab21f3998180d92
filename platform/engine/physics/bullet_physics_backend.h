#pragma once
// The engine's physics on Bullet. Box and sphere colliders become bodies: the solid
// collider on a rigid body's own object is that body's shape; colliders without a rigid
// body are static; triggers and colliders on children of a rigid body ride along as
// kinematic bodies that follow their object. Objects moved by game code are moved in
// the simulation before the next step; simulated poses are written back after it.
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/engine/physics/physics_world.h"
#include "platform/engine/physics_backend.h"

namespace trelvona {

class BulletPhysicsBackend : public PhysicsBackend {
 public:
  BulletPhysicsBackend();
  ~BulletPhysicsBackend() override;

  void AddCollider(Collider* c) override;
  void RemoveCollider(Collider* c) override;
  void AddRigidbody(Rigidbody* rb) override;
  void RemoveRigidbody(Rigidbody* rb) override;
  void Step(Engine& engine, float dt) override;
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
               bool hitTriggers) override;

  // A package that simulates a rigid body itself (a car) hands its body over: contacts
  // and ray hits on it name the object's solid collider, and the backend reads the pose
  // back and moves or freezes it through these calls instead of its own.
  struct ExternalBody {
    BodyId body = kNoBody;
    std::function<void(const Vector3&, const Quaternion&)> place;  // teleport and stop
    std::function<Vector3()> position;
    std::function<Quaternion()> rotation;
    std::function<void(bool)> setKinematic;
  };
  void AttachBody(Rigidbody* rb, ExternalBody body);
  void DetachBody(Rigidbody* rb);

  PhysicsWorld& world() { return *world_; }
  // The collider whose body this is (nullptr for none).
  Collider* ColliderOf(BodyId id) const;

 private:
  struct ColliderEntry;
  struct BodyEntry;
  void Rebuild();
  void BuildCollider(ColliderEntry& e);
  void DropColliderBody(ColliderEntry& e);
  void PreStep();
  void PostStep();

  std::unique_ptr<PhysicsWorld> world_;
  std::unordered_map<Collider*, std::unique_ptr<ColliderEntry>> colliders_;
  std::unordered_map<Rigidbody*, std::unique_ptr<BodyEntry>> bodies_;
  std::unordered_map<BodyId, Collider*> owners_;
  bool dirty_ = false;
};

}  // namespace trelvona
