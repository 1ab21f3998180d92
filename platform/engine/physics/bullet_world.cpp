/*
 * Builds the Bullet objects for one simulation, the world last because it holds raw pointers to
 * the other four.
 */
#include "platform/engine/physics/bullet_world.h"

namespace trelvona {

BulletWorld::BulletWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          config_.get())) {
  dynamics_->setGravity(btVector3(0, -9.81f, 0));
}

// Members are destroyed in reverse order of declaration, so the world goes before the objects it
// points to.
BulletWorld::~BulletWorld() = default;

}  // namespace trelvona
