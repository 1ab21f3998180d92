/*
 * Mirrors the engine's colliders and rigid bodies into a PhysicsWorld and carries poses both ways.
 * Adding or removing objects mostly marks the backend dirty; Rebuild later creates a body for each
 * collider without one. A step runs Rebuild, PreStep to push game changes in, the simulation,
 * PostStep to write results back, and then touch reports. Transform version numbers tell the
 * game's moves from the backend's own writes. owners_ leads from a body id back to its collider
 * for touches and ray hits.
 */
#include "platform/engine/physics/bullet_physics_backend.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/static_chunk.h"

namespace trelvona {

// One per registered collider. A body of kNoBody means it waits for Rebuild; once built, either
// owned or primary is set, and that decides who moves and removes the body.
struct BulletPhysicsBackend::ColliderEntry {
  Collider* collider = nullptr;
  BodyId body = kNoBody;
  bool owned = false;    // a body of its own (static or follower), not a rigid body's
  bool primary = false;  // the shape of its rigid body
  // Transform version last pushed to the simulation; used for owned bodies only.
  std::uint64_t version = ~0ull;
};

// One per rigid body. The body exists only while some collider serves as its primary shape, unless
// it is external and was handed over by AttachBody.
struct BulletPhysicsBackend::BodyEntry {
  Rigidbody* rb = nullptr;
  BodyId body = kNoBody;
  Collider* primary = nullptr;
  bool kinematic = false;
  float mass = 1;
  // Transform version at which object and body last agreed; a different version means game code
  // has moved the object since.
  std::uint64_t writtenVersion = ~0ull;
  bool external = false;
  ExternalBody ext;
};

namespace {

float MaxAbs(const Vector3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

PhysicsWorld::BodyDesc ShapeOf(Collider* c) {
  PhysicsWorld::BodyDesc d;
  Transform& t = c->transform();
  Vector3 scale = t.lossyScale();
  // Bodies carry no scale, so the object's scale is worked into offsets and sizes here. A change
  // of scale alone does not reach a body already built.
  d.center = Vector3::Scale(c->center, scale);
  if (auto* chunk = dynamic_cast<StaticChunk*>(c)) {
    d.shape = PhysicsWorld::Shape::Boxes;
    d.parts.reserve(chunk->BoxCount());
    for (size_t i = 0; i < chunk->BoxCount(); ++i) {
      ChunkBox b = chunk->Box(i);
      d.parts.push_back({Vector3::Scale(b.center, scale), Vector3::Scale(b.size, scale), b.yaw});
    }
  } else if (auto* box = dynamic_cast<BoxCollider*>(c)) {
    d.shape = PhysicsWorld::Shape::Box;
    d.size = Vector3::Scale(box->size, scale);
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
    d.shape = PhysicsWorld::Shape::Sphere;
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, -3) gives 1.5.
    d.radius = sphere->radius * MaxAbs(scale);
  }
  d.trigger = c->isTrigger;
  d.position = t.position();
  d.rotation = t.rotation();
  return d;
}

}  // namespace

BulletPhysicsBackend::BulletPhysicsBackend() : world_(std::make_unique<PhysicsWorld>()) {}
// Defined here because destroying the maps needs the complete entry types, which the header only
// declares.
BulletPhysicsBackend::~BulletPhysicsBackend() = default;

Collider* BulletPhysicsBackend::ColliderOf(BodyId id) const {
  auto it = owners_.find(id);
  return it == owners_.end() ? nullptr : it->second;
}

void BulletPhysicsBackend::AddCollider(Collider* c) {
  // Other collider types are ignored and never get a body.
  if (!dynamic_cast<BoxCollider*>(c) && !dynamic_cast<SphereCollider*>(c) && !dynamic_cast<StaticChunk*>(c)) return;
  // Adding a collider twice keeps its entry and body.
  auto& e = colliders_[c];
  if (!e) {
    e = std::make_unique<ColliderEntry>();
    e->collider = c;
  }
  dirty_ = true;
}

void BulletPhysicsBackend::RemoveCollider(Collider* c) {
  auto it = colliders_.find(c);
  if (it == colliders_.end()) return;
  // The body goes first, while the entry still records who owns it.
  DropColliderBody(*it->second);
  colliders_.erase(it);
}

void BulletPhysicsBackend::DropColliderBody(ColliderEntry& e) {
  // Without a body the collider is already waiting for Rebuild.
  if (e.body == kNoBody) return;
  if (e.owned) {
    world_->RemoveBody(e.body);
    owners_.erase(e.body);
  }
  if (e.primary) {
    for (auto& [rb, be] : bodies_) {
      if (be->primary != e.collider) continue;
      // Frees the place of primary shape so that this or another solid collider can claim it in
      // the next Rebuild.
      be->primary = nullptr;
      // A rigid body's own body cannot outlive its shape and is removed with it; an external one
      // belongs to its package and stays in the world.
      if (!be->external && be->body != kNoBody) {
        world_->RemoveBody(be->body);
        owners_.erase(be->body);
        be->body = kNoBody;
      }
    }
  }
  e.body = kNoBody;
  e.owned = e.primary = false;
  dirty_ = true;
}

void BulletPhysicsBackend::AddRigidbody(Rigidbody* rb) {
  auto& e = bodies_[rb];
  if (!e) {
    e = std::make_unique<BodyEntry>();
    e->rb = rb;
  }
  // Colliders built before the body existed become part of it.
  for (auto& [c, ce] : colliders_)
    if (c->attachedRigidbody() == rb) DropColliderBody(*ce);
  dirty_ = true;
}

void BulletPhysicsBackend::RemoveRigidbody(Rigidbody* rb) {
  auto it = bodies_.find(rb);
  if (it == bodies_.end()) return;
  // Dropped colliders stay registered. With the entry gone, the next Rebuild finds no rigid body
  // for them and makes them static.
  for (auto& [c, ce] : colliders_)
    if (c->attachedRigidbody() == rb) DropColliderBody(*ce);
  BodyEntry& e = *it->second;
  if (!e.external && e.body != kNoBody) {
    world_->RemoveBody(e.body);
    owners_.erase(e.body);
  }
  bodies_.erase(it);
  dirty_ = true;
}

void BulletPhysicsBackend::AttachBody(Rigidbody* rb, ExternalBody body) {
  AddRigidbody(rb);
  BodyEntry& e = *bodies_[rb];
  for (auto& [c, ce] : colliders_)
    if (ce->primary && c->attachedRigidbody() == rb) DropColliderBody(*ce);
  // The backend's own body must leave the world, or the object would be simulated twice.
  if (!e.external && e.body != kNoBody) {
    world_->RemoveBody(e.body);
    owners_.erase(e.body);
  }
  e.external = true;
  e.ext = std::move(body);
  // The id must belong to this backend's world: velocities, sleep state and contacts of an
  // external body are read from there.
  e.body = e.ext.body;
  e.primary = nullptr;
  e.kinematic = rb->isKinematic;
  // Counts the current pose as already in sync, so the next PreStep does not teleport the body
  // just handed over.
  e.writtenVersion = rb->transform().version();
  dirty_ = true;
}

void BulletPhysicsBackend::DetachBody(Rigidbody* rb) {
  auto it = bodies_.find(rb);
  // Does nothing for a rigid body that the backend simulates itself.
  if (it == bodies_.end() || !it->second->external) return;
  owners_.erase(it->second->body);
  for (auto& [c, ce] : colliders_)
    if (ce->primary && c->attachedRigidbody() == rb) {
      // Resetting the id leaves the collider waiting, so the next Rebuild gives the object an
      // ordinary body. The external body is only forgotten here, not removed from the world.
      ce->body = kNoBody;
      ce->primary = false;
    }
  it->second->external = false;
  it->second->body = kNoBody;
  it->second->primary = nullptr;
  it->second->ext = {};
  dirty_ = true;
}

void BulletPhysicsBackend::BuildCollider(ColliderEntry& e) {
  Collider* c = e.collider;
  Rigidbody* rb = c->attachedRigidbody();
  auto bit = rb ? bodies_.find(rb) : bodies_.end();
  BodyEntry* be = bit == bodies_.end() ? nullptr : bit->second.get();
  PhysicsWorld::BodyDesc d = ShapeOf(c);
  // Only a solid collider on the rigid body's own object can be its shape, and only the first one
  // to arrive. Further solids, triggers and colliders on children get bodies of their own below.
  if (be && rb->gameObject() == c->gameObject() && !c->isTrigger && !be->primary) {
    // The rigid body's own shape.
    e.primary = true;
    be->primary = c;
    if (be->external) {
      e.body = be->body;
      // Nothing is created for an external body; this entry makes its contacts and ray hits name
      // the collider.
      owners_[be->body] = c;
      return;
    }
    d.motion = rb->isKinematic ? PhysicsWorld::Motion::Kinematic : PhysicsWorld::Motion::Dynamic;
    d.mass = rb->mass;
    d.useGravity = rb->useGravity;
    // Drag is scaled and limited to 0..1: a drag of 5 gives 0.1, and anything from 50 up gives 1.
    d.linearDamping = std::clamp(rb->drag * 0.02f, 0.f, 1.f);
    d.angularDamping = std::clamp(rb->angularDrag * 0.02f, 0.f, 1.f);
    be->body = world_->AddBody(d);
    be->kinematic = rb->isKinematic;
    be->mass = rb->mass;
    be->writtenVersion = rb->transform().version();
    e.body = be->body;
    owners_[e.body] = c;
    // A rebuilt body starts at rest, so the velocity held by the rigid body is handed on;
    // otherwise changing a collider would stop a moving object.
    if (rb->velocity() != Vector3::Zero() || rb->angularVelocity() != Vector3::Zero())
      world_->SetVelocity(e.body, rb->velocity(), rb->angularVelocity());
    return;
  }
  // Static when nothing moves it; otherwise it rides with its rigid body.
  d.motion = be ? PhysicsWorld::Motion::Kinematic : PhysicsWorld::Motion::Static;
  e.body = world_->AddBody(d);
  e.owned = true;
  e.version = c->transform().version();
  owners_[e.body] = c;
}

void BulletPhysicsBackend::Rebuild() {
  if (!dirty_) return;
  dirty_ = false;
  // Primary shapes first so a trigger on the same object does not claim the body.
  std::vector<ColliderEntry*> pending;
  for (auto& [c, e] : colliders_)
    if (e->body == kNoBody) pending.push_back(e.get());
  // The map is keyed by pointer, so its order can differ between runs. Sorting by object path
  // after the solid-first rule makes the order in which bodies are created depend on the scene
  // instead.
  std::sort(pending.begin(), pending.end(), [](ColliderEntry* a, ColliderEntry* b) {
    if (a->collider->isTrigger != b->collider->isTrigger) return !a->collider->isTrigger;
    return a->collider->gameObject()->Path() < b->collider->gameObject()->Path();
  });
  for (auto* e : pending) BuildCollider(*e);
}

void BulletPhysicsBackend::PreStep() {
  for (auto& [rb, e] : bodies_) {
    // With no body yet, velocity, force and sleep requests are left untouched and wait for a later
    // step.
    if (e->body == kNoBody) continue;
    Transform& t = rb->transform();
    if (e->external) {
      if (rb->isKinematic != e->kinematic) {
        e->kinematic = rb->isKinematic;
        if (e->ext.setKinematic) e->ext.setKinematic(e->kinematic);
      }
      // Place the external body only if game code moved the object; PostStep's own writes are
      // already recorded in writtenVersion.
      if (t.version() != e->writtenVersion && e->ext.place) e->ext.place(t.position(), t.rotation());
      e->writtenVersion = t.version();
      // External bodies take just the kinematic switch and the placement from here; mass,
      // velocity, force and sleep requests are not passed on.
      continue;
    }
    if (rb->isKinematic != e->kinematic) {
      e->kinematic = rb->isKinematic;
      world_->SetMotion(e->body, e->kinematic ? PhysicsWorld::Motion::Kinematic : PhysicsWorld::Motion::Dynamic);
    }
    if (rb->mass != e->mass) {
      e->mass = rb->mass;
      world_->SetMass(e->body, rb->mass);
    }
    if (t.version() != e->writtenVersion) {
      world_->SetPose(e->body, t.position(), t.rotation());
      e->writtenVersion = t.version();
    }
    if (rb->velocityDirty) {
      world_->SetVelocity(e->body, rb->velocity(), rb->angularVelocity());
      rb->velocityDirty = false;
    }
    if (rb->pendingForce != Vector3::Zero()) {
      world_->AddForce(e->body, rb->pendingForce);
      // Cleared after use, so a force acts for one step and must be added again to continue.
      rb->pendingForce = {};
    }
    if (rb->sleepRequested) world_->Sleep(e->body);
    // Wake comes second, so it wins when both were requested since the last step.
    if (rb->wakeRequested) world_->Wake(e->body);
    rb->sleepRequested = rb->wakeRequested = false;
  }
  for (auto& [c, e] : colliders_) {
    // Primary shapes move with their rigid body in the loop above; only static bodies and
    // followers are placed here, at the pose their object has before the step.
    if (!e->owned) continue;
    Transform& t = c->transform();
    if (t.version() == e->version) continue;
    e->version = t.version();
    world_->SetPose(e->body, t.position(), t.rotation());
  }
}

void BulletPhysicsBackend::PostStep() {
  for (auto& [rb, e] : bodies_) {
    // Kinematic objects are driven by their transform, so the simulation does not write to it.
    if (e->body == kNoBody || e->kinematic) continue;
    Transform& t = rb->transform();
    if (e->external) {
      // position and rotation are called unchecked, so a package must supply both; place and
      // setKinematic may be left empty.
      t.set_position(e->ext.position());
      t.set_rotation(e->ext.rotation());
    } else {
      t.set_position(world_->Position(e->body));
      t.set_rotation(world_->Rotation(e->body));
    }
    // Recorded after both writes, or the next PreStep would take them for a move by game code and
    // set the pose again.
    e->writtenVersion = t.version();
    rb->SetSimulatedVelocity(world_->LinearVelocity(e->body), world_->AngularVelocity(e->body));
    rb->sleeping = world_->Sleeping(e->body);
  }
}

void BulletPhysicsBackend::Step(Engine& engine, float dt) {
  Rebuild();
  PreStep();
  world_->Step(dt);
  PostStep();
  // Touches are reported after PostStep, so whoever handles them sees the poses of this step.
  for (const auto& touch : world_->touches()) {
    Collider* a = ColliderOf(touch.a);
    Collider* b = ColliderOf(touch.b);
    // A body without a registered collider has nothing to report.
    if (!a || !b) continue;
    // Colliders moving with one rigid body are one object: a car's footprint trigger
    // always overlaps its own chassis.
    Rigidbody* ra = a->attachedRigidbody();
    // Two colliders without a rigid body both give null; testing ra first keeps such a pair from
    // being taken for one object.
    if (ra && ra == b->attachedRigidbody()) continue;
    // A trigger resting on the city's ground is no news: triggers report what drives
    // into them, not the static world they stand on.
    if ((a->isTrigger && dynamic_cast<StaticChunk*>(b)) || (b->isTrigger && dynamic_cast<StaticChunk*>(a))) continue;
    engine.ReportTouch(a, b, touch.relativeVelocity, touch.point, touch.normal);
  }
}

bool BulletPhysicsBackend::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                                   bool hitTriggers) {
  // Colliders added since the last step can be hit at once, but objects moved since then are still
  // found at their old pose until the next PreStep.
  Rebuild();
  auto h = world_->Raycast(origin, direction, maxDistance, hitTriggers);
  if (!h) return false;
  Collider* c = ColliderOf(h->body);
  // If the nearest hit has no known collider, the ray counts as a miss and nothing behind it is
  // tried; hit stays unchanged.
  if (!c) return false;
  hit.collider = c;
  hit.gameObject = c->gameObject();
  hit.point = h->point;
  hit.normal = h->normal;
  hit.distance = h->distance;
  return true;
}

}  // namespace trelvona
