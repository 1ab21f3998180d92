#include "platform/vehicle/vehicle_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace trelvona {
namespace {

constexpr float kDt = 0.02f;

// Flat ground (or a slope) and one car on it, stepped at the fixed rate.
class Track {
 public:
  explicit Track(const CarDescription& car = {}, float slopeDegrees = 0, float dt = kDt) : dt_(dt) {
    PhysicsWorld::BodyDesc ground;
    ground.size = {10000, 2, 10000};  // room for a minute at top speed
    ground.position = {0, -1, 0};
    ground.rotation = Quaternion::AngleAxis(slopeDegrees, Vector3::Right());
    ground.friction = 1;
    world.AddBody(ground);
    car_ = std::make_unique<VehicleModel>(world, car, Vector3{0, 0.05f, 0}, Quaternion::Identity());
    Run(1, {});  // settle on the springs
  }
  VehicleModel& car() { return *car_; }

  // Steps for `seconds` with the inputs; `each` runs after every step and may stop early.
  void Run(float seconds, const VehicleInputs& in, const std::function<bool()>& each = {}) {
    int steps = static_cast<int>(std::lround(seconds / dt_));
    for (int i = 0; i < steps; ++i) {
      car_->SetInputs(in);
      world.Step(dt_);
      if (each && !each()) return;
    }
  }
  // Full throttle straight ahead until the speed is reached.
  void ReachSpeed(float kmh, float limitSeconds = 30) {
    Run(limitSeconds, {.gas = 1}, [&] { return car_->SpeedKmh() < kmh; });
  }
  float HeadingDegrees() {
    Vector3 f = car_->Rotation() * Vector3::Forward();
    return std::atan2(f.x, f.z) * mathf::kRad2Deg;
  }

  PhysicsWorld world;

 private:
  float dt_;
  std::unique_ptr<VehicleModel> car_;
};

TEST(VehicleModel, FullThrottleSpeedsUpAndLevelsOffNearMaxSpeed) {
  CarDescription d;
  d.maxSpeed = 160;
  Track t(d);
  float previous = 0, at10 = 0, at50 = 0;
  int step = 0;
  bool monotonic = true;
  t.Run(60, {.gas = 1}, [&] {
    float s = t.car().SpeedKmh();
    if (s < previous - 0.05f && s < 0.9f * d.maxSpeed) monotonic = false;
    previous = s;
    ++step;
    if (step == 500) at10 = s;
    if (step == 2500) at50 = s;
    return true;
  });
  float end = t.car().SpeedKmh();
  EXPECT_TRUE(monotonic);
  EXPECT_GT(at10, 80);
  EXPECT_GT(end, 0.93f * d.maxSpeed);
  EXPECT_LE(end, d.maxSpeed * 1.001f);
  EXPECT_NEAR(end, at50, 1.0f);  // levelled off
}

TEST(VehicleModel, LaunchFromRestIsClampedToARoadCarsPull) {
  CarDescription d;
  d.engineTorque = 20000;  // far more than the tyres can hold
  d.driveType = DriveType::AWD;
  Track t(d);
  float before = t.car().SpeedKmh();
  t.Run(kDt, {.gas = 1});
  float gained = (t.car().SpeedKmh() - before) / 3.6f;
  EXPECT_LE(gained, 12 * kDt + 1e-3f);
  EXPECT_GT(gained, 0);
}

// Braking from speed ends at rest and the car stays put, also with the gas held (Bullet
// lets engine force override a brake) and on a slope (its wheels creep downhill).
TEST(VehicleModel, BrakedToAStopStaysStoppedForTenSeconds) {
  struct Case {
    const char* name;
    float slope;
    VehicleInputs hold;
  } cases[] = {
      {"brake", 0, {.brake = 1}},
      {"brake with gas held", 0, {.gas = 1, .brake = 1}},
      {"handbrake", 0, {.handbrake = 1}},
      {"brake on a 10 degree slope", 10, {.brake = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Track t({}, c.slope);
    t.ReachSpeed(50);
    ASSERT_GT(t.car().SpeedKmh(), 49);
    t.Run(8, c.hold, [&] { return std::fabs(t.car().SpeedKmh()) > 0.05f; });
    Vector3 stoppedAt = t.car().Position();
    float worst = 0;
    t.Run(10, c.hold, [&] {
      worst = std::max(worst, std::fabs(t.car().SpeedKmh()));
      return true;
    });
    EXPECT_LT(worst, 0.1f);
    EXPECT_LT(Vector3::Distance(stoppedAt, t.car().Position()), 0.01f);
  }
}

TEST(VehicleModel, ReleasingTheBrakeOfAParkedCarDrivesOff) {
  Track t;
  t.Run(2, {.brake = 1});
  EXPECT_TRUE(t.car().parked());
  t.Run(2, {.gas = 1});
  EXPECT_FALSE(t.car().parked());
  EXPECT_GT(t.car().SpeedKmh(), 10);
}

TEST(VehicleModel, BrakingDistanceDoesNotDependOnTheStepRate) {
  float distance[2];
  float rates[2] = {1 / 60.f, 1 / 120.f};
  for (int i = 0; i < 2; ++i) {
    Track t({}, 0, rates[i]);
    t.ReachSpeed(60);
    Vector3 from = t.car().Position();
    t.Run(10, {.brake = 1}, [&] { return t.car().SpeedKmh() > 0.5f; });
    distance[i] = Vector3::Distance(from, t.car().Position());
  }
  EXPECT_NEAR(distance[0], distance[1], 0.1f * distance[1]) << distance[0] << " m vs " << distance[1] << " m";
}

TEST(VehicleModel, ReverseGearDrivesBackwardsAtAWalkingPaceLimit) {
  Track t;
  t.Run(15, {.gas = 1, .reverse = true});
  EXPECT_LT(t.car().SpeedKmh(), -30);
  EXPECT_GT(t.car().SpeedKmh(), -35.5f);
  EXPECT_LT(t.car().Position().z, -20);
}

TEST(VehicleModel, SteeringRightTurnsRight) {
  Track t;
  t.ReachSpeed(30);
  t.Run(1, {.gas = 0.3f, .steer = 1});
  EXPECT_GT(t.HeadingDegrees(), 10);
}

TEST(VehicleModel, HandbrakeTurnAt60DriftsStraightDrivingNeverDoes) {
  {
    Track t;
    bool drifted = false;
    t.ReachSpeed(60);
    t.Run(2, {.gas = 0.3f, .steer = 0.5f, .handbrake = 1}, [&] {
      drifted |= t.car().drifting();
      return true;
    });
    EXPECT_TRUE(drifted);
  }
  {
    Track t;
    bool drifted = false;
    auto watch = [&] {
      drifted |= t.car().drifting();
      return true;
    };
    t.Run(20, {.gas = 1}, watch);                    // flat out to well past the drift speed
    t.Run(3, {.gas = 0.5f, .steer = 0.05f}, watch);  // a bend
    t.Run(2, {.gas = 0.5f}, watch);
    t.Run(8, {.brake = 1}, watch);  // straight, wheels locked
    EXPECT_GT(t.car().SpeedKmh(), -1);
    EXPECT_FALSE(drifted);
  }
}

// The same slide, too slow for the normal gate, counts as a drift with the drift preset.
TEST(VehicleModel, DriftPresetDriftsAtALowerSpeed) {
  auto driftsAt = [](int preset, float kmh) {
    Track t;
    t.car().SetBehaviourPreset(preset);
    t.ReachSpeed(kmh);
    bool drifted = false;
    t.Run(1.5f, {.gas = 0.3f, .steer = 0.5f, .handbrake = 1}, [&] {
      drifted |= t.car().drifting();
      return true;
    });
    return drifted;
  };
  EXPECT_TRUE(driftsAt(VehicleModel::kPresetDrift, 40));
  EXPECT_FALSE(driftsAt(VehicleModel::kPresetNormal, 40));
  EXPECT_TRUE(driftsAt(VehicleModel::kPresetNormal, 70));
}

TEST(VehicleModel, AllWheelDriveOutAcceleratesFrontWheelDrive) {
  auto speedAfter3s = [](DriveType type) {
    CarDescription d;
    d.engineTorque = 5000;  // more than two tyres can put down
    d.maxSpeed = 250;
    d.driveType = type;
    Track t(d);
    t.Run(3, {.gas = 1});
    return t.car().SpeedKmh();
  };
  float awd = speedAfter3s(DriveType::AWD);
  float fwd = speedAfter3s(DriveType::FWD);
  EXPECT_GT(awd, fwd * 1.15f) << "AWD " << awd << " FWD " << fwd;
}

// Full brakes from speed: without anti-lock the tyres lock, slide further and the car
// goes on where it was heading whatever the steering; with it they brake at their peak
// and the car still turns.
TEST(VehicleModel, AntiLockBrakesShortenTheStopAndKeepSteering) {
  auto stoppingDistance = [](bool abs) {
    CarDescription d;
    d.brakeTorque = 4000;  // enough to lock the wheels
    Track t(d);
    t.car().SetAids({.abs = abs});
    t.ReachSpeed(80);
    Vector3 from = t.car().Position();
    t.Run(10, {.brake = 1}, [&] { return t.car().SpeedKmh() > 0.5f; });
    return Vector3::Distance(from, t.car().Position());
  };
  auto travelTurnedInOneSecond = [](bool abs) {
    CarDescription d;
    d.brakeTorque = 4000;
    Track t(d);
    t.car().SetAids({.abs = abs});
    t.ReachSpeed(80);
    t.Run(1, {.brake = 1, .steer = 1});
    Vector3 v = t.car().Velocity();
    return std::atan2(v.x, v.z) * mathf::kRad2Deg;
  };
  float plain = stoppingDistance(false), abs = stoppingDistance(true);
  EXPECT_LT(abs, plain * 0.9f) << abs << " m vs " << plain << " m";
  float plainTurn = travelTurnedInOneSecond(false), absTurn = travelTurnedInOneSecond(true);
  EXPECT_GT(absTurn, 10);
  EXPECT_GT(absTurn, plainTurn * 2) << absTurn << " deg vs " << plainTurn;
}

TEST(VehicleModel, TwoFreshWorldsWithTheSameInputsMatchExactly) {
  auto run = [] {
    PhysicsWorld world;
    PhysicsWorld::BodyDesc ground;
    ground.size = {1000, 2, 1000};
    ground.position = {0, -1, 0};
    world.AddBody(ground);
    PhysicsWorld::BodyDesc wall;
    wall.size = {20, 2, 1};
    wall.position = {0, 1, 60};
    world.AddBody(wall);
    std::vector<std::unique_ptr<VehicleModel>> cars;
    for (int i = 0; i < 3; ++i)
      cars.push_back(std::make_unique<VehicleModel>(world, CarDescription{},
                                                    Vector3{static_cast<float>(i) * 3.f, 0.05f, 0}, Quaternion{}));
    std::vector<Vector3> trace;
    for (int step = 0; step < 900; ++step) {
      for (int i = 0; i < 3; ++i) {
        float s = std::sin(static_cast<float>(step) * 0.01f + static_cast<float>(i));
        cars[i]->SetInputs({.gas = step < 600 ? 1.f : 0.f,
                            .brake = step >= 600 ? 1.f : 0.f,
                            .steer = s * 0.3f,
                            .handbrake = step % 200 < 20 ? 1.f : 0.f});
      }
      world.Step(kDt);
    }
    for (auto& c : cars) trace.push_back(c->Position());
    return trace;
  };
  auto a = run(), b = run();
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].z, b[i].z);
  }
}

// The window reads every wheel's pose each frame; that must neither hide the wheels'
// ground contact nor change how the car drives (its aids look at the contact).
TEST(VehicleModel, ReadingTheWheelsBetweenStepsKeepsTheirContactAndTheDrive) {
  auto drive = [](bool readWheels) {
    Track t;
    t.car().SetAids({.steeringHelper = true});
    int grounded = 0;
    t.Run(6, {.gas = 1, .steer = 0.05f}, [&] {
      if (readWheels)
        for (int w = 0; w < VehicleModel::kWheels; ++w) grounded += t.car().Wheel(w).onGround ? 1 : 0;
      return true;
    });
    return std::make_pair(t.car().Position(), grounded);
  };
  auto [quiet, none] = drive(false);
  auto [read, grounded] = drive(true);
  EXPECT_EQ(grounded, VehicleModel::kWheels * 300);
  EXPECT_EQ(read.x, quiet.x);
  EXPECT_EQ(read.z, quiet.z);
}

TEST(VehicleModel, SuspensionDistanceAndCamberPerWheel) {
  Track t;
  float rideBefore = t.car().Position().y;
  for (int w = 0; w < VehicleModel::kWheels; ++w) t.car().SetSuspensionDistance(w, 0.4f);
  t.Run(2, {});
  EXPECT_NEAR(t.car().Position().y - rideBefore, 0.15f, 0.03f);
  // Only the wheel written changes, read back by its index.
  t.car().SetCamber(2, -4);
  t.car().SetSuspensionDistance(1, 0.3f);
  for (int w = 0; w < VehicleModel::kWheels; ++w) {
    EXPECT_FLOAT_EQ(t.car().Camber(w), w == 2 ? -4.f : 0.f);
    EXPECT_FLOAT_EQ(t.car().SuspensionDistance(w), w == 1 ? 0.3f : 0.4f);
  }
  // Negative camber leans the top of the rear-left wheel towards the car's centre.
  Vector3 top = t.car().Wheel(2).rotation * Vector3::Up();
  EXPECT_GT(top.x, 0.05f);
  EXPECT_NEAR(std::asin(top.x) * mathf::kRad2Deg, 4, 0.5f);
  EXPECT_LT(t.car().Wheel(0).position.x, 0);  // wheel 0 is on the left
  EXPECT_GT(t.car().Wheel(0).position.z, 0);  // and at the front
}

TEST(VehicleModel, EngineOffGivesNoDrive) {
  Track t;
  t.car().SetEngineRunning(false);
  t.Run(3, {.gas = 1});
  EXPECT_LT(std::fabs(t.car().SpeedKmh()), 0.5f);
}

TEST(VehicleModel, NitrousAddsPullOnlyWhenFitted) {
  auto speedAfter = [](bool fitted, float boost) {
    CarDescription d;
    d.useNitrous = fitted;
    Track t(d);
    t.Run(4, {.gas = 1, .boost = boost});
    return t.car().SpeedKmh();
  };
  float plain = speedAfter(false, 0);
  EXPECT_GT(speedAfter(true, 1), plain * 1.2f);
  EXPECT_FLOAT_EQ(speedAfter(false, 1), plain);
}

}  // namespace
}  // namespace trelvona
