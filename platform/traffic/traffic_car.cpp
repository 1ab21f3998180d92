/*
 * Drives a car along its lane, one fixed step at a time. FixedUpdate moves on to the next waypoint
 * when close, ramps the speed towards what DesiredSpeed allows, then turns by a limited angle and
 * moves along the car's own heading, not straight at the waypoint. DesiredSpeed takes the lowest
 * of lane limit, end-of-lane braking and room ahead, and also sets blocked. After Build a car
 * stands still until it gets a waypoint, for example from PlaceOn.
 */
#include "platform/traffic/traffic_car.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/rigidbody.h"
#include "platform/traffic/traffic_waypoint.h"

namespace trelvona {

namespace {
constexpr float kArriveRadius = 1.5f;
constexpr float kKmhToMs = 1.f / 3.6f;
// The forward ray looks this far beyond the stopping gap per m/s of speed.
constexpr float kLookAheadPerMs = 1.5f;
constexpr float kLookAheadMin = 6;
constexpr float kRayHeight = 0.7f;
constexpr float kHoldRoom = 0.5f;

Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}
}  // namespace

void TrafficCar::Describe(Fields& f) {
  f.field("waypoint", waypoint);
  f.field("speed", speed);
  f.field("limitShare", limitShare);
  f.field("acceleration", acceleration);
  f.field("deceleration", deceleration);
  f.field("turnRate", turnRate);
  f.field("stopGap", stopGap);
  f.field("size", size);
  f.field("blocked", blocked);
}

GameObject* TrafficCar::Build(Engine& engine, const std::string& name, GameObject* parent) {
  GameObject* o = engine.CreateObject(name, parent);
  o->set_tag(kTag);
  auto* body = o->AddComponent<Rigidbody>();
  // The car moves by writing its transform, so forces and gravity must not move it as well.
  body->isKinematic = true;
  body->useGravity = false;
  body->mass = 1200;
  auto* car = o->AddComponent<TrafficCar>();
  auto* box = o->AddComponent<BoxCollider>();
  box->size = car->size;
  // With the default height of 1.4 the centre sits at 0.8, which keeps the underside 0.1 above the
  // car's origin.
  box->center = {0, car->size.y / 2 + 0.1f, 0};
  auto* look = o->AddComponent<Renderer>();
  look->meshScale = car->size;
  look->materials = {engine.GetOrCreateMaterial("TrafficCar")};
  return o;
}

void TrafficCar::PlaceOn(TrafficWaypoint* at) {
  if (!at) return;
  Vector3 p = at->transform().position();
  transform().set_position(p);
  // The branch is drawn from rng_, so Seed must come before this call to have an effect on it.
  // Without successors the car targets the point it stands on and keeps its rotation.
  waypoint = at->next.empty() ? at->gameObject() : at->next[rng_() % at->next.size()].get();
  Vector3 to = Flat(waypoint->transform().position() - p);
  if (to.Magnitude() > 0.01f) transform().set_rotation(Quaternion::LookRotation(to.Normalized()));
  speed = 0;
}

void TrafficCar::FixedUpdate() {
  if (!waypoint) return;
  float dt = engine().time().fixedDeltaTime;
  Vector3 to = Flat(waypoint->transform().position() - transform().position());
  if (to.Magnitude() < kArriveRadius) {
    AdvanceWaypoint();
    to = Flat(waypoint->transform().position() - transform().position());
  }
  float desired = DesiredSpeed();
  if (speed < desired)
    speed = std::min(desired, speed + acceleration * dt);
  else
    speed = std::max(desired, speed - deceleration * dt);
  if (speed <= 0) return;
  Steer(to, dt);
  transform().set_position(transform().position() + transform().forward() * (speed * dt));
}

void TrafficCar::AdvanceWaypoint() {
  auto* here = waypoint->GetComponent<TrafficWaypoint>();
  if (!here || here->next.empty()) return;  // the end of the lane: wait here
  waypoint = here->next[rng_() % here->next.size()];
}

float TrafficCar::DesiredSpeed() {
  auto* target = waypoint->GetComponent<TrafficWaypoint>();
  // A limit of 50 at the default share of 0.7 gives about 9.7 m/s. A target without a waypoint
  // component counts as 30 km/h.
  float limit = (target ? target->speedLimit : 30) * kKmhToMs * limitShare;
  // The end of a lane is approached on a braking curve, so the car stops on its last
  // waypoint instead of rolling past it.
  if (target && target->next.empty()) {
    float left = Flat(waypoint->transform().position() - transform().position()).Magnitude();
    // This is the speed that the deceleration can just bring to zero in the distance left. With
    // 4.75 m to go and the default 8 m/s², it is sqrt(2 * 8 * 4) = 8 m/s.
    limit = std::min(limit, std::sqrt(2 * deceleration * std::max(0.f, left - kArriveRadius / 2)));
  }
  float clear = ClearDistanceAhead();
  float room = clear - stopGap;
  // Slow down in proportion to the room left before the gap; held when it is used up.
  blocked = room < kHoldRoom;
  if (blocked) return 0;
  // With the default gap of 2.5, a clear 7.5 m leaves 5 m of room and allows 6 m/s; under 3 m the
  // car is held.
  return std::min(limit, room * 1.2f);
}

float TrafficCar::ClearDistanceAhead() {
  Vector3 forward = transform().forward();
  // Starting just beyond the front face keeps the ray out of the car's own box.
  Vector3 origin = transform().position() + Vector3{0, kRayHeight, 0} + forward * (size.z / 2 + 0.05f);
  float reach = stopGap + kLookAheadMin + speed * kLookAheadPerMs;
  RaycastHit hit;
  if (!engine().Raycast(origin, forward, hit, reach)) return kInfinity;
  return hit.distance;
}

void TrafficCar::Steer(const Vector3& toTarget, float dt) {
  if (toTarget.Magnitude() < 0.01f) return;
  Quaternion want = Quaternion::LookRotation(toTarget.Normalized());
  Vector3 f = transform().forward();
  // Rounding can push the product slightly past 1, where acos would return NaN.
  float cosine = std::clamp(Vector3::Dot(Flat(f).Normalized(), toTarget.Normalized()), -1.f, 1.f);
  float angle = std::acos(cosine) * 57.2957795f;
  // Slerp takes a share of the whole turn. At 90 degrees per second and a step of 0.02 s the car
  // may turn 1.8 degrees, so an 18 degree turn gets t = 0.1. An angle of zero takes the first
  // branch and is never divided by.
  float t = angle <= turnRate * dt ? 1.f : (turnRate * dt) / angle;
  transform().set_rotation(Quaternion::Slerp(transform().rotation(), want, t));
}

}  // namespace trelvona
