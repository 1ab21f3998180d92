/*
 * Checks the components around a car: on-screen controls that turn a hold into an input, a gear
 * selector and an autopilot that act on the car, a camera that follows it, and a record that
 * carries its state to a copy in another engine. Plain controls need only an engine, while tests
 * with a car build a Game, which brings physics, ground and a car that has had a second to settle.
 * Time passes only through ticks, so a rate or a time limit becomes a number of ticks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/rigidbody.h"
#include "platform/vehicle/gear_selector.h"
#include "platform/vehicle/joystick.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/steering_wheel.h"
#include "platform/vehicle/vehicle_autopilot.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_network_sync.h"

namespace trelvona {
namespace {

// One engine with Bullet physics, flat ground and a car.
struct Game {
  // Comes before the engine so that it is destroyed after it; the engine holds on to its address.
  BulletPhysicsBackend backend;
  Engine engine;
  GameObject* carObject;
  VehicleController* car;

  explicit Game(Vector3 at = {}) {
    engine.SetPhysics(&backend);
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().set_position({0, -1, 0});
    ground->AddComponent<BoxCollider>()->size = {4000, 2, 4000};
    carObject = engine.CreateObject("Car");
    // Only the car is shifted by `at`; the ground stays centred on the origin and is wide enough
    // for both.
    carObject->transform().set_position(at + Vector3{0, 0.05f, 0});
    carObject->AddComponent<Rigidbody>()->mass = 1400;
    carObject->AddComponent<BoxCollider>()->size = {1.8f, 0.9f, 4.3f};
    car = carObject->AddComponent<VehicleController>();
    Run(1);
  }
  void Run(float seconds) {
    // Rounded, so that a product just under a whole number does not lose a tick.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 50)); i < n; ++i) engine.Tick(0.02f);
  }
};

TEST(VehicleInputWidgets, HoldRisesAtItsRateReleaseFallsBack) {
  Engine engine;
  auto* b = engine.CreateObject("Gas")->AddComponent<PressHoldButton>();
  b->sensitivity = 2;
  b->gravity = 4;
  b->Hold(1);
  EXPECT_TRUE(b->pressing);
  for (int i = 0; i < 15; ++i) engine.Tick(0.02f);  // 0.3 s at 2 per second
  EXPECT_NEAR(b->input, 0.6f, 1e-3f);
  // Another 0.6 s at 2 per second would reach 1.8; the input must stop at the held value of 1.
  for (int i = 0; i < 30; ++i) engine.Tick(0.02f);
  EXPECT_FLOAT_EQ(b->input, 1);
  b->Release();
  EXPECT_FALSE(b->pressing);
  for (int i = 0; i < 5; ++i) engine.Tick(0.02f);  // 0.1 s at 4 per second
  EXPECT_NEAR(b->input, 0.6f, 1e-3f);
  b->Hold(0.3f);  // a partial hold settles on its value
  // The input is at 0.6 here, so it has to come down to the new value rather than rise to it.
  for (int i = 0; i < 50; ++i) engine.Tick(0.02f);
  EXPECT_NEAR(b->input, 0.3f, 1e-3f);

  auto* wheel = engine.CreateObject("Wheel")->AddComponent<SteeringWheel>();
  // Unlike the button, the wheel shows the held value after a single tick; once let go it is given
  // a second to centre itself.
  wheel->Hold(-0.8f);
  engine.Tick(0.02f);
  EXPECT_FLOAT_EQ(wheel->input, -0.8f);
  wheel->Release();
  for (int i = 0; i < 50; ++i) engine.Tick(0.02f);
  EXPECT_FLOAT_EQ(wheel->input, 0);

  auto* stick = engine.CreateObject("Stick")->AddComponent<Joystick>();
  // The stick is read without a tick in between, so Hold and Release must write the value
  // themselves. Beyond the dead zone the value passes unscaled: -0.7 stays -0.7.
  stick->Hold(0.05f);
  EXPECT_FLOAT_EQ(stick->inputHorizontal, 0);  // dead zone
  stick->Hold(-0.7f);
  EXPECT_FLOAT_EQ(stick->inputHorizontal, -0.7f);
  stick->Release();
  EXPECT_FLOAT_EQ(stick->inputHorizontal, 0);
}

TEST(VehicleInputWidgets, GearSelectorReversesAndParksTheActiveCar) {
  Game g;
  // Nothing here links the selector to the car; it has to find the active one by itself.
  auto* gear = g.engine.CreateObject("Gear")->AddComponent<GearSelector>();
  gear->direction = GearSelector::kReverse;
  // The gas is positive, so the negative speed can come only from the gear.
  g.car->gasInput = 1;
  g.Run(3);
  EXPECT_LT(g.car->speed(), -10);
  gear->direction = GearSelector::kPark;
  // No brake is applied here, so the stop and the parked state must be the work of the gear.
  g.car->gasInput = 0;
  g.Run(4);
  EXPECT_LT(std::fabs(g.car->speed()), 0.1f);
  EXPECT_TRUE(g.car->model()->parked());
}

TEST(VehicleAutopilot, DrivesToTheTargetAndStopsWithinHalfAMetre) {
  struct Case {
    Vector3 target;
    float kmh;
  } cases[] = {{{0, 0, 40}, 30}, {{15, 0, 25}, 20}, {{-20, 0, 5}, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.x);
    Game g;
    auto* pilot = g.carObject->AddComponent<VehicleAutopilot>();
    pilot->Drive(c.target, c.kmh, 40);
    // 2500 ticks are 50 s, longer than the 40 s given to Drive, so a drive that fails has ended by
    // itself and the assert reports its status.
    for (int i = 0; i < 2500 && !pilot->done(); ++i) g.engine.Tick(0.02f);
    ASSERT_EQ(pilot->status(), Autopilot::Status::Arrived);
    Vector3 p = g.carObject->transform().position();
    // Height is left out: the targets lie at y = 0, while the car's origin need not.
    EXPECT_LT(std::hypot(p.x - c.target.x, p.z - c.target.z), Autopilot::kArriveRadius);
    g.Run(2);
    EXPECT_LT(std::fabs(g.car->speed()), 0.1f);  // stays braked
  }
}

TEST(VehicleAutopilot, ReportsFailureWhenTimeRunsOut) {
  Game g;
  auto* pilot = g.carObject->AddComponent<VehicleAutopilot>();
  // 500 m at 20 km/h takes about 90 s, so the limit of 2 s is sure to run out first.
  pilot->Drive({0, 0, 500}, 20, 2);
  LogCapture log;
  g.Run(3);
  EXPECT_EQ(pilot->status(), Autopilot::Status::Failed);
  // The run goes on for a second past the limit, so a count of one also shows that the failure is
  // not logged again on every tick.
  EXPECT_EQ(log.CountContaining("did not arrive"), 1);
  EXPECT_FALSE(g.car->externalController);
}

TEST(VehicleCamera, FollowsBehindAndSwitchesToTheDriversSeat) {
  Game g;
  auto* cam = g.engine.CreateObject("VehicleCamera")->AddComponent<VehicleCamera>();
  cam->SetTarget(g.carObject);
  g.Run(0.1f);
  Vector3 carPos = g.carObject->transform().position();
  Vector3 camPos = cam->transform().position();
  // The car stands facing +z, so behind it means a smaller z.
  EXPECT_NEAR(camPos.z, carPos.z - cam->distance, 0.2f);
  EXPECT_GT(camPos.y, carPos.y + 1);
  EXPECT_FALSE(cam->firstPerson());
  cam->ChangeCamera();
  EXPECT_TRUE(cam->firstPerson());
  g.Run(0.1f);
  // The eye point is given in the car's own space and has to be turned into a world position to
  // compare.
  EXPECT_LT(Vector3::Distance(cam->transform().position(), g.carObject->transform().TransformPoint(cam->driverEye)),
            0.2f);
  // With the change above these make three, a full round back to the chase view.
  cam->ChangeCamera();
  cam->ChangeCamera();
  EXPECT_EQ(cam->cameraMode, VehicleCamera::kChase);  // views cycle
}

TEST(VehicleNetworkSync, RecordRoundTripsAndRejectsBrokenBytes) {
  VehicleSyncRecord r;
  r.position = {1, 2, 3};
  r.rotation = Quaternion::AngleAxis(30, Vector3::Up());
  r.velocity = {0, 0, 12.5f};
  r.angularVelocity = {0, 0.25f, 0};
  r.inputs = {.gas = 0.5f, .brake = 0, .steer = -1, .handbrake = 1, .boost = 0.25f, .reverse = true};
  r.engineRunning = false;
  std::vector<std::uint8_t> bytes;
  r.Write(bytes);
  r.Write(bytes);  // two ticks back to back
  ASSERT_EQ(bytes.size(), 2 * VehicleSyncRecord::kSize);
  // Read moves the offset past what it took, so the second record is found without working out its
  // place.
  size_t offset = 0;
  VehicleSyncRecord a, b;
  ASSERT_TRUE(a.Read(bytes.data(), bytes.size(), offset));
  ASSERT_TRUE(b.Read(bytes.data(), bytes.size(), offset));
  EXPECT_EQ(a, r);
  EXPECT_EQ(b, r);
  offset = 0;
  // One byte short of a record: the read is refused and the offset stays, so a caller can try
  // again once more bytes are there.
  EXPECT_FALSE(a.Read(bytes.data(), VehicleSyncRecord::kSize - 1, offset));
  EXPECT_EQ(offset, 0u);
  bytes[0] = 99;  // another version
  // All the bytes are present this time, so only the changed first byte can cause the refusal.
  EXPECT_FALSE(a.Read(bytes.data(), bytes.size(), offset));
}

TEST(VehicleNetworkSync, CopyFollowsTheOwnersCar) {
  // The copy starts about 7 m away from the owner's car, a gap the sync has to close to under 1 m.
  Game owner, copy({5, 0, -5});
  auto* out = owner.carObject->AddComponent<VehicleNetworkSync>();
  auto* in = copy.carObject->AddComponent<VehicleNetworkSync>();
  in->isMine = false;
  owner.car->gasInput = 1;
  owner.car->steerInput = 0.2f;
  for (int i = 0; i < 250; ++i) {
    // The owner steps and writes before the copy reads and steps, so the copy always works from
    // the state of the same tick. Each record arrives, with no delay or loss.
    owner.engine.Tick(0.02f);
    std::vector<std::uint8_t> bytes;
    out->Write(bytes);
    size_t offset = 0;
    ASSERT_TRUE(in->Read(bytes.data(), bytes.size(), offset));
    copy.engine.Tick(0.02f);
  }
  EXPECT_LT(Vector3::Distance(owner.carObject->transform().position(), copy.carObject->transform().position()), 1.0f);
  // Nothing in this test writes inputs or externalController on the copy's car, so both values
  // must have come through the sync component.
  EXPECT_FLOAT_EQ(copy.car->gasInput, 1);
  EXPECT_TRUE(copy.car->externalController);
}

}  // namespace
}  // namespace trelvona
