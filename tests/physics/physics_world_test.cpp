#include "platform/engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace trelvona {
namespace {

using Motion = PhysicsWorld::Motion;
using Kind = PhysicsWorld::ContactKind;
constexpr float kDt = 0.02f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

PhysicsWorld::BodyDesc Box(Vector3 pos, Vector3 size, Motion motion = Motion::Static, bool trigger = false) {
  PhysicsWorld::BodyDesc d;
  d.position = pos;
  d.size = size;
  d.motion = motion;
  d.trigger = trigger;
  return d;
}

PhysicsWorld::BodyDesc Sphere(Vector3 pos, float radius, Motion motion = Motion::Dynamic) {
  PhysicsWorld::BodyDesc d;
  d.shape = PhysicsWorld::Shape::Sphere;
  d.position = pos;
  d.radius = radius;
  d.motion = motion;
  return d;
}

// Every event of `kind` between a and b seen over `steps` steps.
int CountEvents(PhysicsWorld& w, int steps, Kind kind, BodyId a, BodyId b,
                const std::function<void(int)>& beforeStep = {}) {
  int n = 0;
  for (int i = 0; i < steps; ++i) {
    if (beforeStep) beforeStep(i);
    w.Step(kDt);
    for (auto& c : w.contacts())
      if (c.kind == kind && ((c.touch.a == a && c.touch.b == b) || (c.touch.a == b && c.touch.b == a))) ++n;
  }
  return n;
}

TEST(PhysicsWorldRaycast, DistanceToBoxFacesAndLimits) {
  PhysicsWorld w;
  BodyId box = w.AddBody(Box({0, 0, 10}, {2, 2, 2}));
  BodyId trigger = w.AddBody(Box({0, 0, 5}, {1, 1, 1}, Motion::Static, true));
  struct Case {
    Vector3 origin, dir;
    float maxDistance;
    bool hitTriggers;
    BodyId expected;
    float distance;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}, kInfinity, false, box, 9.f},            // front face at z = 9
      {{0, 0, 0}, {0, 0, 5}, kInfinity, false, box, 9.f},            // direction need not be unit
      {{0, 0, 0}, {0, 0, 1}, kInfinity, true, trigger, 4.5f},        // triggers only when asked
      {{0, 0, 0}, {0, 0, 1}, 8.9f, false, kNoBody, 0},          // too short
      {{0, 0, 0}, {0, 0, 1}, 9.1f, false, box, 9.f},
      {{0, 5, 10}, {0, -1, 0}, kInfinity, false, box, 4.f},          // top face at y = 1
      {{0, 0, 0}, {0, 0, -1}, kInfinity, false, kNoBody, 0},         // behind
      {{3, 0, 10}, {-1, 0, 0}, kInfinity, false, box, 2.f},          // side face at x = 1
  };
  for (const Case& c : cases) {
    auto hit = w.Raycast(c.origin, c.dir, c.maxDistance, c.hitTriggers);
    if (c.expected == kNoBody) {
      EXPECT_FALSE(hit.has_value()) << "ray from z " << c.origin.z << " len " << c.maxDistance;
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << "ray from " << c.origin.x << "," << c.origin.y << "," << c.origin.z;
    EXPECT_EQ(hit->body, c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  }
  // The ignored body is looked through.
  auto past = w.Raycast({0, 0, 0}, {0, 0, 1}, kInfinity, true, trigger);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->body, box);
}

// Car wheels are short rays onto large slabs, where Bullet's default convex ray test is
// tens of centimetres off.
TEST(PhysicsWorldRaycast, ShortRaysOntoALargeSlabAreExact) {
  PhysicsWorld w;
  BodyId ground = w.AddBody(Box({0, -1, 0}, {4000, 2, 4000}));
  for (float x : {0.f, 0.8f, 13.f, -700.f}) {
    auto hit = w.Raycast({x, 0.6f, 1.3f}, {0, -1, 0}, 0.7f);
    ASSERT_TRUE(hit.has_value()) << x;
    EXPECT_EQ(hit->body, ground);
    EXPECT_NEAR(hit->distance, 0.6f, 1e-3f) << x;
    EXPECT_FALSE(w.Raycast({x, 0.6f, 1.3f}, {0, -1, 0}, 0.55f).has_value()) << x;
  }
}

TEST(PhysicsWorldContacts, FallingSphereHitsGroundOnceAndRests) {
  PhysicsWorld w;
  BodyId ground = w.AddBody(Box({0, -0.5f, 0}, {50, 1, 50}));
  BodyId ball = w.AddBody(Sphere({0, 3, 0}, 0.5f));
  EXPECT_EQ(CountEvents(w, 150, Kind::CollisionEnter, ground, ball), 1);
  EXPECT_NEAR(w.Position(ball).y, 0.5f, 0.05f);
  // Resting contact stays in the touching list without new enters.
  bool touching = false;
  for (auto& t : w.touches()) touching |= (t.a == ground && t.b == ball) || (t.a == ball && t.b == ground);
  EXPECT_TRUE(touching);
}

TEST(PhysicsWorldContacts, ImpactCarriesVelocityBeforeTheHit) {
  PhysicsWorld w;
  BodyId ground = w.AddBody(Box({0, -0.5f, 0}, {50, 1, 50}));
  BodyId ball = w.AddBody(Sphere({0, 5, 0}, 0.5f));
  for (int i = 0; i < 100; ++i) {
    w.Step(kDt);
    for (auto& c : w.contacts()) {
      if (c.kind != Kind::CollisionEnter) continue;
      float vy = c.touch.a == ball ? c.touch.relativeVelocity.y : -c.touch.relativeVelocity.y;
      EXPECT_LT(vy, -8.f);  // about sqrt(2 g 4.5) = 9.4 m/s downwards
      Vector3 up = c.touch.a == ball ? c.touch.normal : -c.touch.normal;
      EXPECT_GT(up.y, 0.9f);  // from the ground towards the ball
      (void)ground;
      return;
    }
  }
  FAIL() << "no impact";
}

// A body moved through a trigger: one enter, stays while inside, one exit. Covers the
// pair kinds that Bullet's default filtering would hide.
TEST(PhysicsWorldContacts, TriggerEnterStayExitForEveryMoverKind) {
  struct Case {
    const char* name;
    Motion mover;
    bool moverIsTrigger;
  } cases[] = {
      {"dynamic solid", Motion::Dynamic, false},
      {"kinematic solid", Motion::Kinematic, false},
      {"kinematic trigger", Motion::Kinematic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    BodyId zone = w.AddBody(Box({0, 0, 10}, {4, 4, 4}, Motion::Static, true));
    auto d = Box({0, 0, 0}, {1, 1, 1}, c.mover, c.moverIsTrigger);
    d.useGravity = false;
    BodyId mover = w.AddBody(d);
    // 10 m/s along z for 2 s: from z 0 to 20, inside the zone (8..12 plus half size) ~0.5 s.
    auto move = [&](int i) {
      if (c.mover == Motion::Dynamic)
        w.SetVelocity(mover, {0, 0, 10}, {});
      else
        w.SetPose(mover, {0, 0, (i + 1) * kDt * 10}, {});
    };
    int enters = 0, stays = 0, exits = 0;
    for (int i = 0; i < 100; ++i) {
      move(i);
      w.Step(kDt);
      for (auto& e : w.contacts()) {
        bool pair = (e.touch.a == zone && e.touch.b == mover) || (e.touch.a == mover && e.touch.b == zone);
        if (!pair) continue;
        enters += e.kind == Kind::TriggerEnter;
        stays += e.kind == Kind::TriggerStay;
        exits += e.kind == Kind::TriggerExit;
        EXPECT_NE(e.kind, Kind::CollisionEnter);
      }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_GT(stays, 15);
    EXPECT_LT(stays, 35);
  }
}

TEST(PhysicsWorldContacts, TriggerDoesNotPushAndStaticPairsStaySilent) {
  PhysicsWorld w;
  BodyId zone = w.AddBody(Box({0, 0, 0}, {4, 4, 4}, Motion::Static, true));
  BodyId wall = w.AddBody(Box({0, 0, 0}, {1, 1, 1}));  // static inside a static trigger
  BodyId ball = w.AddBody(Sphere({0, 5, 0}, 0.5f));
  int zoneEvents = 0;
  for (int i = 0; i < 60; ++i) {
    w.Step(kDt);
    for (auto& e : w.contacts())
      if ((e.touch.a == zone && e.touch.b == wall) || (e.touch.a == wall && e.touch.b == zone)) ++zoneEvents;
  }
  EXPECT_EQ(zoneEvents, 0);
  // The ball fell through the trigger onto the wall's top (y = 0.5 + radius).
  EXPECT_NEAR(w.Position(ball).y, 1.0f, 0.05f);
}

TEST(PhysicsWorldContacts, RemovedBodyEndsItsPairsSilently) {
  PhysicsWorld w;
  BodyId zone = w.AddBody(Box({0, 0, 0}, {4, 4, 4}, Motion::Static, true));
  auto d = Box({0, 0, 0}, {1, 1, 1}, Motion::Kinematic);
  BodyId k = w.AddBody(d);
  EXPECT_EQ(CountEvents(w, 3, Kind::TriggerEnter, zone, k), 1);
  w.RemoveBody(k);
  EXPECT_FALSE(w.Has(k));
  w.Step(kDt);
  EXPECT_TRUE(w.contacts().empty());
  EXPECT_TRUE(w.touches().empty());
}

TEST(PhysicsWorldBodies, KinematicToggleKeepsPoseAndStops) {
  PhysicsWorld w;
  w.AddBody(Box({0, -0.5f, 0}, {50, 1, 50}));
  BodyId ball = w.AddBody(Sphere({0, 3, 0}, 0.5f));
  for (int i = 0; i < 20; ++i) w.Step(kDt);
  Vector3 p = w.Position(ball);
  w.SetMotion(ball, Motion::Kinematic);
  w.SetPose(ball, p + Vector3{0, 3, 0}, {});
  w.Step(kDt);
  w.SetMotion(ball, Motion::Dynamic);
  EXPECT_NEAR(w.Position(ball).y, p.y + 3, 1e-4f);
  EXPECT_EQ(w.LinearVelocity(ball), Vector3::Zero());
  for (int i = 0; i < 200; ++i) w.Step(kDt);
  EXPECT_NEAR(w.Position(ball).y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace trelvona
