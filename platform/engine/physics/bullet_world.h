#pragma once
// The Bullet objects behind a PhysicsWorld. Only platform code includes this header: the
// vehicle package adds its actions to `dynamics` and reaches bodies through `Object`.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

class BulletWorld {
 public:
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }
  const btDiscreteDynamicsWorld& dynamics() const { return *dynamics_; }

  static btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
  static btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
  static Vector3 FromBt(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
  }
  static Quaternion FromBt(const btQuaternion& q) {
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
  }
  static btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

 private:
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
};

}  // namespace trelvona
