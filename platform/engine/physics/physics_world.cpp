/*
 * Keeps a table of rigid bodies addressed by id and mirrors each one into a Bullet world. AddBody
 * turns a description into shapes, a rigid body and broadphase filters; later calls look the body
 * up through Find and do nothing or return a default for an unknown id. Step records the
 * velocities, advances Bullet by one substep and has GatherTouches rebuild the touch list from
 * solid manifolds and overlapping trigger pairs. Raycast goes through RayQuery and maps the hit
 * object back to an id by its user index.
 */
#include "platform/engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/physics/bullet_world.h"
#include "platform/engine/physics/ray_query.h"

namespace trelvona {

namespace {

// Broadphase groups. Bullet's defaults put kinematic and static bodies in one group that
// never pairs with itself, which would hide a kinematic trigger (a car's footprint) from
// a static trigger (a parking slot). Our own groups pair every moving thing with every
// trigger and keep static-static and kinematic-kinematic pairs out.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupTrigger = 8;
constexpr int kGroupAll = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupTrigger;

// Bullet keeps manifold points up to its breaking threshold apart; anything farther than
// this is not a touch.
constexpr btScalar kTouchDistance = 0.01f;
// Rays have to end somewhere; an "unlimited" ray spans far more than any city.
constexpr float kLongestRay = 100000.f;

// Packs a pair into one sortable number with the lower id in the high half, so (7, 3) and (3, 7)
// both give 3 * 2^32 + 7. The cast has to come before the shift, as shifting a 32-bit value by 32
// is undefined.
std::uint64_t PairKey(BodyId a, BodyId b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

BodyId IdOf(const btCollisionObject* o) { return static_cast<BodyId>(o->getUserIndex()); }

}  // namespace

// Owns the shapes, the motion state and the Bullet body. Bullet keeps only raw pointers between
// them, so `body` is declared after what it uses and is destroyed first.
struct PhysicsWorld::Body {
  BodyId id = kNoBody;
  Motion motion = Motion::Static;
  bool trigger = false;
  bool useGravity = true;
  float mass = 1;
  void* user = nullptr;
  std::unique_ptr<btCollisionShape> primitive;
  std::unique_ptr<btCompoundShape> compound;  // when the shape is offset from the origin, or is many boxes
  std::vector<std::unique_ptr<btBoxShape>> parts;
  std::unique_ptr<btDefaultMotionState> motionState;  // kinematic bodies are moved through it
  std::unique_ptr<btRigidBody> body;
  // Saved by Step before the solver runs, so a touch can report the speed of the impact and not
  // what the collision left of it.
  btVector3 velocityBeforeStep{0, 0, 0};

  btCollisionShape* shape() const { return compound ? compound.get() : primitive.get(); }
  // What the inertia comes from; a compound of boxes is only ever static.
  btCollisionShape* massShape() const { return primitive ? primitive.get() : compound.get(); }
  // A trigger carries its motion bit as well as the trigger bit: a kinematic trigger is 4 | 8 =
  // 12.
  int group() const {
    int g = motion == Motion::Dynamic ? kGroupDynamic : motion == Motion::Kinematic ? kGroupKinematic : kGroupStatic;
    return trigger ? g | kGroupTrigger : g;
  }
  // Bullet pairs two bodies only if each one's group meets the other's mask. A solid kinematic
  // body (group 4, mask 9) and a static trigger (group 10, mask 5) pair, since 4 & 5 and 10 & 9
  // are both nonzero; two static triggers do not, since 10 & 5 is 0.
  int mask() const {
    if (motion == Motion::Dynamic) return kGroupAll;
    if (trigger) return motion == Motion::Static ? kGroupDynamic | kGroupKinematic : kGroupAll;
    return kGroupDynamic | kGroupTrigger;
  }
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<BulletWorld>()) {}

// Bodies must leave the world before they are freed: bodies_ is destroyed ahead of bullet_, which
// would otherwise still refer to them.
PhysicsWorld::~PhysicsWorld() {
  for (auto& b : bodies_)
    if (b) bullet_->dynamics().removeRigidBody(b->body.get());
}

// Ids count from 1, so id n lives in slot n - 1. A removed body leaves an empty slot, which makes
// its id yield null just like one never handed out.
PhysicsWorld::Body* PhysicsWorld::Find(BodyId id) const {
  if (id == kNoBody || id > bodies_.size()) return nullptr;
  return bodies_[id - 1].get();
}

BodyId PhysicsWorld::AddBody(const BodyDesc& d) {
  auto b = std::make_unique<Body>();
  b->id = static_cast<BodyId>(bodies_.size() + 1);
  b->motion = d.motion;
  b->trigger = d.trigger;
  b->useGravity = d.useGravity;
  // Bullet takes zero mass to mean immovable, so a dynamic body described with mass 0 gets 0.001
  // instead.
  b->mass = std::max(d.mass, 1e-3f);
  b->user = d.user;
  if (d.shape == Shape::Boxes) {
    // Children live in the compound's own tree, so collisions and rays only visit the
    // boxes near them.
    b->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(d.parts.size()));
    for (const BoxPart& part : d.parts) {
      // Bullet boxes are given from centre to face: a part of size (4, 2, 6) becomes (2, 1, 3). A
      // negative size counts as its absolute value.
      Vector3 h = part.size * 0.5f;
      auto box = std::make_unique<btBoxShape>(btVector3(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)));
      // The yaw turns a part about its own centre. The body's offset is added here for each part,
      // so this shape needs no outer wrapper.
      btTransform local(BulletWorld::ToBt(Quaternion::Euler(0, part.yaw, 0)),
                        BulletWorld::ToBt(part.center + d.center));
      b->compound->addChildShape(local, box.get());
      b->parts.push_back(std::move(box));
    }
  } else if (d.shape == Shape::Box) {
    Vector3 h = d.size * 0.5f;
    b->primitive = std::make_unique<btBoxShape>(btVector3(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)));
  } else {
    b->primitive = std::make_unique<btSphereShape>(std::fabs(d.radius));
  }
  // Bullet centres a primitive on the body's origin, so an offset one is wrapped in a compound
  // with a single child. The centre of mass still stays at the origin.
  if (b->primitive && d.center != Vector3::Zero()) {
    b->compound = std::make_unique<btCompoundShape>();
    btTransform local;
    local.setIdentity();
    local.setOrigin(BulletWorld::ToBt(d.center));
    b->compound->addChildShape(local, b->primitive.get());
  }

  const bool dynamic = d.motion == Motion::Dynamic;
  btScalar mass = dynamic ? b->mass : 0;
  btVector3 inertia(0, 0, 0);
  if (dynamic) b->massShape()->calculateLocalInertia(mass, inertia);
  btTransform start = BulletWorld::ToBt(d.position, d.rotation.Normalized());
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b->shape(), inertia);
  info.m_startWorldTransform = start;
  info.m_friction = d.friction;
  info.m_restitution = d.restitution;
  info.m_linearDamping = d.linearDamping;
  info.m_angularDamping = d.angularDamping;
  if (d.motion == Motion::Kinematic) {
    b->motionState = std::make_unique<btDefaultMotionState>(start);
    info.m_motionState = b->motionState.get();
  }
  b->body = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *b->body;
  rb.setUserIndex(static_cast<int>(b->id));
  rb.setUserPointer(d.user);
  // The constructor has already marked a body of zero mass as static, so new flags are added to
  // the existing ones.
  int flags = rb.getCollisionFlags();
  if (d.motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (d.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  // Bullet stops reading the motion state of a sleeping kinematic body, which would then ignore
  // SetPose.
  if (d.motion == Motion::Kinematic) rb.setActivationState(DISABLE_DEACTIVATION);
  bullet_->dynamics().addRigidBody(&rb, b->group(), b->mask());
  // Adding a body to the world gives it the world's gravity, so switching gravity off has to come
  // afterwards.
  if (dynamic && !d.useGravity) rb.setGravity(btVector3(0, 0, 0));

  BodyId id = b->id;
  bodies_.push_back(std::move(b));
  return id;
}

void PhysicsWorld::RemoveBody(BodyId id) {
  Body* b = Find(id);
  if (!b) return;
  bullet_->dynamics().removeRigidBody(b->body.get());
  bodies_[id - 1].reset();
  // Touches of the last step that name this body go too, so touches() holds no id that has stopped
  // resolving. Do not call this while looping over touches(), as entries may shift.
  std::erase_if(touches_, [id](const Touch& t) { return t.a == id || t.b == id; });
}

bool PhysicsWorld::Has(BodyId id) const { return Find(id) != nullptr; }
void* PhysicsWorld::User(BodyId id) const {
  Body* b = Find(id);
  return b ? b->user : nullptr;
}
bool PhysicsWorld::IsTrigger(BodyId id) const {
  Body* b = Find(id);
  return b && b->trigger;
}
PhysicsWorld::Motion PhysicsWorld::MotionOf(BodyId id) const {
  Body* b = Find(id);
  return b ? b->motion : Motion::Static;
}
void* PhysicsWorld::NativeBody(BodyId id) const {
  Body* b = Find(id);
  return b ? b->body.get() : nullptr;
}

void PhysicsWorld::SetMotion(BodyId id, Motion motion) {
  Body* b = Find(id);
  if (!b || b->motion == motion) return;
  btRigidBody& rb = *b->body;
  auto& world = bullet_->dynamics();
  // Group and mask are fixed when a body is added, and Bullet also sorts static bodies from moving
  // ones then, so the body is taken out, changed and added again.
  world.removeRigidBody(&rb);
  btTransform pose = rb.getWorldTransform();
  b->motion = motion;
  int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT & ~btCollisionObject::CF_STATIC_OBJECT;
  if (motion == Motion::Dynamic) {
    btVector3 inertia(0, 0, 0);
    b->massShape()->calculateLocalInertia(b->mass, inertia);
    rb.setMassProps(b->mass, inertia);
    rb.setMotionState(nullptr);
    b->motionState.reset();
    // A plain setActivationState has no effect on a body in DISABLE_DEACTIVATION, so leaving the
    // kinematic state needs the forced call.
    rb.forceActivationState(ACTIVE_TAG);
  } else {
    rb.setMassProps(0, btVector3(0, 0, 0));
    if (motion == Motion::Kinematic) {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      b->motionState = std::make_unique<btDefaultMotionState>(pose);
      rb.setMotionState(b->motionState.get());
      rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
  }
  // Written after setMassProps, which alters the static flag on its own according to the mass.
  rb.setCollisionFlags(flags);
  rb.setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from how far it moved since this pose, so both
  // poses must agree or the switch would look like a sudden move.
  rb.setInterpolationWorldTransform(pose);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.updateInertiaTensor();
  world.addRigidBody(&rb, b->group(), b->mask());
  if (motion == Motion::Dynamic && !b->useGravity) rb.setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::SetPose(BodyId id, const Vector3& position, const Quaternion& rotation) {
  Body* b = Find(id);
  if (!b) return;
  btTransform t = BulletWorld::ToBt(position, rotation.Normalized());
  btRigidBody& rb = *b->body;
  if (b->motion == Motion::Kinematic) {
    // Bullet reads the motion state at the start of the next step and derives the
    // kinematic velocity from the move, so pushed bodies get a proper shove.
    b->motionState->setWorldTransform(t);
    return;
  }
  rb.setWorldTransform(t);
  rb.setInterpolationWorldTransform(t);
  // Ray casts find bodies through their broadphase boxes, so the box is refreshed now for a cast
  // made before the next step.
  bullet_->dynamics().updateSingleAabb(&rb);
  if (b->motion == Motion::Dynamic) rb.activate(true);
}

namespace {
// A kinematic body's pose is the one asked for through its motion state, which Bullet
// reaches by the end of the next step.
btTransform CurrentPose(const btRigidBody& rb) {
  btTransform t = rb.getWorldTransform();
  if (rb.isKinematicObject() && rb.getMotionState()) rb.getMotionState()->getWorldTransform(t);
  return t;
}
}  // namespace

Vector3 PhysicsWorld::Position(BodyId id) const {
  Body* b = Find(id);
  return b ? BulletWorld::FromBt(CurrentPose(*b->body).getOrigin()) : Vector3{};
}

Quaternion PhysicsWorld::Rotation(BodyId id) const {
  Body* b = Find(id);
  return b ? BulletWorld::FromBt(CurrentPose(*b->body).getRotation()) : Quaternion{};
}

void PhysicsWorld::SetVelocity(BodyId id, const Vector3& linear, const Vector3& angular) {
  Body* b = Find(id);
  if (!b || b->motion != Motion::Dynamic) return;
  b->body->setLinearVelocity(BulletWorld::ToBt(linear));
  b->body->setAngularVelocity(BulletWorld::ToBt(angular));
  // A zero velocity does not wake a sleeping body, so clearing velocities repeatedly will not keep
  // it awake.
  if (linear != Vector3::Zero() || angular != Vector3::Zero()) b->body->activate(true);
}

Vector3 PhysicsWorld::LinearVelocity(BodyId id) const {
  Body* b = Find(id);
  return b ? BulletWorld::FromBt(b->body->getLinearVelocity()) : Vector3{};
}

Vector3 PhysicsWorld::AngularVelocity(BodyId id) const {
  Body* b = Find(id);
  return b ? BulletWorld::FromBt(b->body->getAngularVelocity()) : Vector3{};
}

// The force acts for one step, because Bullet clears forces when a step ends; a steady push must
// be repeated before each Step. A force of 10 on a mass of 2 over 0.02 s adds 0.1 to the speed.
void PhysicsWorld::AddForce(BodyId id, const Vector3& force) {
  Body* b = Find(id);
  if (!b || b->motion != Motion::Dynamic || force == Vector3::Zero()) return;
  b->body->activate(true);
  b->body->applyCentralForce(BulletWorld::ToBt(force));
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
  Body* b = Find(id);
  if (!b) return;
  // Stored for every kind of motion, so that SetMotion can use it when the body becomes dynamic
  // later.
  b->mass = std::max(mass, 1e-3f);
  if (b->motion != Motion::Dynamic) return;
  btVector3 inertia(0, 0, 0);
  b->massShape()->calculateLocalInertia(b->mass, inertia);
  b->body->setMassProps(b->mass, inertia);
  b->body->updateInertiaTensor();
}

void PhysicsWorld::SetDamping(BodyId id, float linear, float angular) {
  if (Body* b = Find(id)) b->body->setDamping(linear, angular);
}

void PhysicsWorld::SetGravityEnabled(BodyId id, bool on) {
  Body* b = Find(id);
  if (!b) return;
  b->useGravity = on;
  if (b->motion == Motion::Dynamic) b->body->setGravity(on ? bullet_->dynamics().getGravity() : btVector3(0, 0, 0));
}

void PhysicsWorld::Sleep(BodyId id) {
  Body* b = Find(id);
  if (!b || b->motion != Motion::Dynamic) return;
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Wake(BodyId id) {
  Body* b = Find(id);
  if (b && b->motion == Motion::Dynamic) b->body->activate(true);
}

bool PhysicsWorld::Sleeping(BodyId id) const {
  Body* b = Find(id);
  return b && b->motion == Motion::Dynamic && b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Step(float dt) {
  // Written as a negation so that NaN is turned away along with zero and negative values.
  if (!(dt > 0)) return;
  for (auto& b : bodies_)
    if (b) b->velocityBeforeStep = b->body->getLinearVelocity();
  // Exactly one substep per call: the engine's fixed step is the simulation step, which
  // keeps runs repeatable and gameplay counted in ticks.
  bullet_->dynamics().stepSimulation(dt, 1, dt);
  ++steps_;
  GatherTouches();
}

namespace {

// Collects the deepest point of a trigger pair, if any point really touches.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  btVector3 point{0, 0, 0}, normalOnB{0, 1, 0};
  btScalar depth = 0;
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Distance is negative when the shapes penetrate, so the smallest value is the deepest: -0.05
    // replaces -0.02, while a gap of 0.02 is not a touch.
    if (cp.getDistance() <= kTouchDistance && (!touching || cp.getDistance() < depth)) {
      touching = true;
      depth = cp.getDistance();
      point = cp.getPositionWorldOnB();
      normalOnB = cp.m_normalWorldOnB;
    }
    return 0;
  }
};

}  // namespace

void PhysicsWorld::GatherTouches() {
  auto& world = bullet_->dynamics();
  touches_.clear();
  auto relative = [this](BodyId a, BodyId b) {
    Body* ba = Find(a);
    Body* bb = Find(b);
    return BulletWorld::FromBt(ba->velocityBeforeStep - bb->velocityBeforeStep);
  };

  // Solid pairs: the dispatcher's manifolds, one entry per pair however many points.
  btDispatcher* dispatcher = world.getDispatcher();
  for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // Pairs with a trigger are left to the second pass, which tests them itself.
    if (o0->hasContactResponse() == false || o1->hasContactResponse() == false) continue;
    const btManifoldPoint* best = nullptr;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& cp = m->getContactPoint(p);
      if (cp.getDistance() <= kTouchDistance && (!best || cp.getDistance() < best->getDistance())) best = &cp;
    }
    if (!best) continue;
    Touch t;
    t.a = IdOf(o0);
    t.b = IdOf(o1);
    t.point = BulletWorld::FromBt(best->getPositionWorldOnB());
    t.normal = BulletWorld::FromBt(best->m_normalWorldOnB);
    // Bullet may list the two bodies in either order, with the normal pointing from its second to
    // its first. Swapping the ids therefore flips the normal: (5, 2) with a normal pointing up
    // becomes (2, 5) with one pointing down.
    if (t.a > t.b) {
      std::swap(t.a, t.b);
      t.normal = -t.normal;
    }
    t.relativeVelocity = relative(t.a, t.b);
    touches_.push_back(t);
  }

  // Trigger pairs: the broadphase knows which boxes overlap; an exact test on just those
  // pairs also covers kinematic-static pairs that the dispatcher never looks at.
  btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (o0->hasContactResponse() && o1->hasContactResponse()) continue;
    OverlapCallback cb;
    world.contactPairTest(o0, o1, cb);
    if (!cb.touching) continue;
    Touch t;
    t.trigger = true;
    t.a = IdOf(o0);
    t.b = IdOf(o1);
    t.point = BulletWorld::FromBt(cb.point);
    t.normal = BulletWorld::FromBt(cb.normalOnB);
    if (t.a > t.b) {
      std::swap(t.a, t.b);
      t.normal = -t.normal;
    }
    t.relativeVelocity = relative(t.a, t.b);
    touches_.push_back(t);
  }

  // Sorting makes the order independent of Bullet's internal lists and puts equal pairs side by
  // side, which std::unique needs to leave one entry per pair.
  std::sort(touches_.begin(), touches_.end(),
            [](const Touch& x, const Touch& y) { return PairKey(x.a, x.b) < PairKey(y.a, y.b); });
  touches_.erase(std::unique(touches_.begin(), touches_.end(),
                             [](const Touch& x, const Touch& y) { return x.a == y.a && x.b == y.b; }),
                 touches_.end());
}

std::optional<PhysicsWorld::RayHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                          float maxDistance, bool hitTriggers, BodyId ignore) const {
  Vector3 dir = direction.Normalized();
  if (dir == Vector3::Zero() || !(maxDistance > 0)) return std::nullopt;
  // An infinite length times a zero component of the direction would give NaN, so the end point is
  // built from a finite length.
  float length = std::isfinite(maxDistance) ? maxDistance : kLongestRay;
  btVector3 from = BulletWorld::ToBt(origin);
  btVector3 to = BulletWorld::ToBt(origin + dir * length);
  RayQuery::Hit h;
  // Runs during the search and not on its result, so an ignored body or a skipped trigger does not
  // hide what lies behind it.
  auto filter = [&](const btCollisionObject* o) {
    if (ignore != kNoBody && IdOf(o) == ignore) return false;
    return hitTriggers || o->hasContactResponse();
  };
  if (!RayQuery::Cast(bullet_->dynamics(), from, to, filter, h)) return std::nullopt;
  RayHit hit;
  hit.body = IdOf(h.object);
  // The direction has unit length, so a fraction of 0.25 on a ray of length 40 is a distance of
  // 10.
  hit.distance = static_cast<float>(h.fraction) * length;
  hit.point = BulletWorld::FromBt(h.point);
  hit.normal = BulletWorld::FromBt(h.normal);
  return hit;
}

}  // namespace trelvona
