#include "platform/engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace trelvona {
namespace {

using Motion = PhysicsWorld::Motion;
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

// The touch between a and b in the last step, if they touch.
const PhysicsWorld::Touch* TouchOf(const PhysicsWorld& w, BodyId a, BodyId b) {
  for (auto& t : w.touches())
    if ((t.a == a && t.b == b) || (t.a == b && t.b == a)) return &t;
  return nullptr;
}

// Over `steps` steps: in how many a and b touch, and in how many runs of steps.
struct Touching {
  int steps = 0, runs = 0;
};
Touching CountTouching(PhysicsWorld& w, int steps, BodyId a, BodyId b,
                       const std::function<void(int)>& beforeStep = {}) {
  Touching out;
  bool before = false;
  for (int i = 0; i < steps; ++i) {
    if (beforeStep) beforeStep(i);
    w.Step(kDt);
    bool now = TouchOf(w, a, b) != nullptr;
    out.steps += now;
    out.runs += now && !before;
    before = now;
  }
  return out;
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
      {{0, 0, 0}, {0, 0, 1}, kInfinity, false, box, 9.f},      // front face at z = 9
      {{0, 0, 0}, {0, 0, 5}, kInfinity, false, box, 9.f},      // direction need not be unit
      {{0, 0, 0}, {0, 0, 1}, kInfinity, true, trigger, 4.5f},  // triggers only when asked
      {{0, 0, 0}, {0, 0, 1}, 8.9f, false, kNoBody, 0},         // too short
      {{0, 0, 0}, {0, 0, 1}, 9.1f, false, box, 9.f},
      {{0, 5, 10}, {0, -1, 0}, kInfinity, false, box, 4.f},   // top face at y = 1
      {{0, 0, 0}, {0, 0, -1}, kInfinity, false, kNoBody, 0},  // behind
      {{3, 0, 10}, {-1, 0, 0}, kInfinity, false, box, 2.f},   // side face at x = 1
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
  // One unbroken run of touching steps from the impact on: resting contact stays listed.
  EXPECT_EQ(CountTouching(w, 150, ground, ball).runs, 1);
  EXPECT_NEAR(w.Position(ball).y, 0.5f, 0.05f);
  EXPECT_NE(TouchOf(w, ground, ball), nullptr);
}

TEST(PhysicsWorldContacts, ImpactCarriesVelocityBeforeTheHit) {
  PhysicsWorld w;
  BodyId ground = w.AddBody(Box({0, -0.5f, 0}, {50, 1, 50}));
  BodyId ball = w.AddBody(Sphere({0, 5, 0}, 0.5f));
  for (int i = 0; i < 100; ++i) {
    w.Step(kDt);
    const PhysicsWorld::Touch* t = TouchOf(w, ground, ball);
    if (!t) continue;
    float vy = t->a == ball ? t->relativeVelocity.y : -t->relativeVelocity.y;
    EXPECT_LT(vy, -8.f);  // about sqrt(2 g 4.5) = 9.4 m/s downwards
    Vector3 up = t->a == ball ? t->normal : -t->normal;
    EXPECT_GT(up.y, 0.9f);  // from the ground towards the ball
    return;
  }
  FAIL() << "no impact";
}

// A body moved through a trigger touches it in one run of steps while inside. Covers the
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
        w.SetPose(mover, {0, 0, static_cast<float>(i + 1) * kDt * 10}, {});
    };
    Touching inside = CountTouching(w, 100, zone, mover, [&](int i) {
      move(i);
      if (const PhysicsWorld::Touch* t = TouchOf(w, zone, mover)) {
        EXPECT_TRUE(t->trigger);
      }
    });
    EXPECT_EQ(inside.runs, 1);
    EXPECT_GT(inside.steps, 15);
    EXPECT_LT(inside.steps, 35);
    EXPECT_EQ(TouchOf(w, zone, mover), nullptr);
  }
}

TEST(PhysicsWorldContacts, TriggerDoesNotPushAndStaticPairsStaySilent) {
  PhysicsWorld w;
  BodyId zone = w.AddBody(Box({0, 0, 0}, {4, 4, 4}, Motion::Static, true));
  BodyId wall = w.AddBody(Box({0, 0, 0}, {1, 1, 1}));  // static inside a static trigger
  BodyId ball = w.AddBody(Sphere({0, 5, 0}, 0.5f));
  EXPECT_EQ(CountTouching(w, 60, zone, wall).steps, 0);
  // The ball fell through the trigger onto the wall's top (y = 0.5 + radius).
  EXPECT_NEAR(w.Position(ball).y, 1.0f, 0.05f);
}

TEST(PhysicsWorldContacts, RemovedBodyEndsItsPairsSilently) {
  PhysicsWorld w;
  BodyId zone = w.AddBody(Box({0, 0, 0}, {4, 4, 4}, Motion::Static, true));
  auto d = Box({0, 0, 0}, {1, 1, 1}, Motion::Kinematic);
  BodyId k = w.AddBody(d);
  EXPECT_EQ(CountTouching(w, 3, zone, k).runs, 1);
  w.RemoveBody(k);
  EXPECT_FALSE(w.Has(k));
  EXPECT_TRUE(w.touches().empty());
  w.Step(kDt);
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
