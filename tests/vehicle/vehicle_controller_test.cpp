/*
 * Drives one car in a full engine with Bullet behind it, so that inputs written to the controller
 * come back as motion, contact callbacks, ray hits and registry changes. The fixture builds the
 * ground and the car and lets a second pass; a test then adds its obstacles, writes inputs once
 * and ticks on at 0.02 s. Contacts are counted by a recorder component placed on the object that
 * should receive them.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/rigidbody.h"
#include "platform/vehicle/vehicle_registry.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {
namespace {

// Counts what the engine delivers to the car's object.
class ContactRecorder : public Component {
  TRELVONA_COMPONENT(ContactRecorder)
 public:
  int enters = 0, exits = 0, collisions = 0;
  std::string lastTriggerTag, lastCollisionName;
  void OnTriggerEnter(Collider* other) override {
    ++enters;
    lastTriggerTag = other->gameObject()->tag();
  }
  void OnTriggerExit(Collider*) override { ++exits; }
  void OnCollisionEnter(const Collision& c) override {
    ++collisions;
    lastCollisionName = c.gameObject->name();
  }
};

// A city block in an engine: ground, one car, stepped at the engine's fixed rate.
class CityFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetPhysics(&backend);
    GameObject* ground = engine.CreateObject("Ground");
    // A box 2 high centred at -1 has its top face at y = 0, the level the other heights here start
    // from.
    ground->transform().set_position({0, -1, 0});
    ground->AddComponent<BoxCollider>()->size = {4000, 2, 4000};
    carObject = engine.CreateObject("Car");
    carObject->set_tag("Player");
    carObject->transform().set_position({0, 0.05f, 0});
    carObject->AddComponent<Rigidbody>()->mass = 1400;
    carObject->AddComponent<BoxCollider>()->size = {1.8f, 0.9f, 4.3f};
    car = carObject->AddComponent<VehicleController>();
    recorder = carObject->AddComponent<ContactRecorder>();
    // Fifty ticks pass before the test body, so that it starts with the car already resting on the
    // ground.
    Run(1);
  }
  void Run(float seconds) {
    // The count is cut, not rounded: whole seconds give exactly 50 ticks each, but a product just
    // under a whole number would lose one.
    for (int i = 0, n = static_cast<int>(seconds * 50); i < n; ++i) engine.Tick(0.02f);
  }

  // Declared before the engine, which is handed its address: members are destroyed in reverse
  // order, so the backend outlives its user.
  BulletPhysicsBackend backend;
  Engine engine;
  GameObject* carObject = nullptr;
  VehicleController* car = nullptr;
  ContactRecorder* recorder = nullptr;
};

TEST_F(CityFixture, CarDrivenThroughATriggerGetsOneEnterAndOneExit) {
  GameObject* gate = engine.CreateObject("Gate");
  gate->set_tag("Inside");
  gate->transform().set_position({0, 1, 30});
  auto* box = gate->AddComponent<BoxCollider>();
  box->size = {8, 3, 2};
  box->isTrigger = true;
  car->gasInput = 1;
  Run(6);
  // The gate spans z 29 to 31 and the car reaches 2.15 behind its origin, so it is clear from
  // about z = 33.2. Being past 45 means the exit had its chance to fire.
  EXPECT_GT(carObject->transform().position().z, 45);
  EXPECT_EQ(recorder->enters, 1);
  EXPECT_EQ(recorder->exits, 1);
  EXPECT_EQ(recorder->lastTriggerTag, "Inside");
  EXPECT_EQ(recorder->collisions, 0);  // the ground was touched from the start
}

TEST_F(CityFixture, TriggerOnAChildOfTheCarRidesAlong) {
  GameObject* footprint = engine.CreateObject("ParkingDetector", carObject);
  auto* fp = footprint->AddComponent<BoxCollider>();
  fp->isTrigger = true;
  fp->size = {1.8f, 1, 4.3f};
  fp->center = {0, 0.8f, 0};
  // The recorder sits on the child, not on the car: the events must arrive at the object that owns
  // the trigger, even though the Rigidbody is on its parent.
  auto* childRecorder = footprint->AddComponent<ContactRecorder>();
  GameObject* slot = engine.CreateObject("Slot");
  slot->set_tag("Inside");
  slot->transform().set_position({0, 0.5f, 25});
  auto* s = slot->AddComponent<BoxCollider>();
  s->isTrigger = true;
  s->size = {4, 1, 6};
  car->gasInput = 1;
  // The slot spans z 22 to 28, so the footprint has to get past about z = 30.2 within these five
  // seconds for the exit to count.
  Run(5);
  EXPECT_EQ(childRecorder->enters, 1);
  EXPECT_EQ(childRecorder->exits, 1);
  EXPECT_EQ(childRecorder->lastTriggerTag, "Inside");
}

TEST_F(CityFixture, WallHitIsOneCollisionNamingTheWall) {
  GameObject* wall = engine.CreateObject("Wall");
  wall->transform().set_position({0, 1, 25});
  wall->AddComponent<BoxCollider>()->size = {10, 2, 0.3f};
  car->gasInput = 1;
  // Stops at the first contact, or after 300 ticks (6 s), so that a miss fails the checks below
  // instead of looping for ever.
  for (int i = 0; i < 300 && recorder->collisions == 0; ++i) engine.Tick(0.02f);
  // Sets the inputs as a whole: those not named take their defaults, so the throttle written above
  // does not stay on. The next three seconds must not add a second collision.
  car->SetInputs({.brake = 1});
  Run(3);
  EXPECT_EQ(recorder->collisions, 1);
  EXPECT_EQ(recorder->lastCollisionName, "Wall");
  EXPECT_LT(carObject->transform().position().z, 25);  // did not tunnel through
}

TEST_F(CityFixture, RayCastNamesTheCarAndItsDistance) {
  RaycastHit hit;
  ASSERT_TRUE(engine.Raycast({0, 0.8f, 20}, {0, 0, -1}, hit));
  EXPECT_EQ(hit.gameObject, carObject);
  // The front face lies half of 4.3 ahead of the car's origin, so a ray from z = 20 meets it after
  // 17.85. The tolerance covers where the car came to rest.
  EXPECT_NEAR(hit.distance, 20 - 2.15f, 0.05f);
}

TEST_F(CityFixture, ThrottleBrakeAndDriftThroughTheComponent) {
  car->gasInput = 1;
  Run(4);
  EXPECT_GT(car->speed(), 60);
  EXPECT_FALSE(car->drifting());
  // Handbrake turn.
  car->gasInput = 0.3f;
  car->steerInput = 0.5f;
  car->handbrakeInput = 1;
  bool drifted = false;
  for (int i = 0; i < 100; ++i) {
    engine.Tick(0.02f);
    // Collected over the ticks, since the slide may be over before the last one.
    drifted |= car->drifting();
  }
  EXPECT_TRUE(drifted);
  car->SetInputs({.brake = 1});
  Run(5);
  // Taken after five seconds of braking; the ten that follow show that the held brake keeps the
  // car in place.
  Vector3 stopped = carObject->transform().position();
  Run(10);
  EXPECT_LT(std::fabs(car->speed()), 0.1f);
  EXPECT_LT(Vector3::Distance(stopped, carObject->transform().position()), 0.01f);
}

TEST_F(CityFixture, ReflectedFieldsReachTheModel) {
  Fields f;
  car->Describe(f);
  ASSERT_NE(f.Find("driveType"), nullptr);
  EXPECT_EQ(f.Find("driveType")->access->Get().text, "RWD");
  // Set returns an error text, empty when the value was taken. "4WD" is refused and must leave
  // "AWD" standing, which the model confirms after the tick.
  EXPECT_EQ(f.Find("driveType")->access->Set(Value::String("AWD"), nullptr), "");
  EXPECT_NE(f.Find("driveType")->access->Set(Value::String("4WD"), nullptr), "");
  car->wheel[2].camber = -3;
  car->wheel[0].suspensionDistance = 0.35f;
  // Fields written on the component show up in the model only after a tick, so one is needed
  // before reading them back.
  engine.Tick(0.02f);
  EXPECT_EQ(car->model()->description().driveType, DriveType::AWD);
  EXPECT_FLOAT_EQ(car->model()->Camber(2), -3);
  EXPECT_FLOAT_EQ(car->model()->SuspensionDistance(0), 0.35f);
  VehicleSettings::For(engine).behaviourPreset = 2;
  engine.Tick(0.02f);
  EXPECT_EQ(car->model()->behaviourPreset(), 2);
}

TEST_F(CityFixture, RegistryFollowsEnabledPlayerCarsAndTellsListeners) {
  auto& reg = VehicleRegistry::For(engine);
  EXPECT_EQ(reg.activePlayerVehicle(), car);
  int vehicleChanges = 0, controllerChanges = 0;
  int a = reg.OnVehicleChanged([&] { ++vehicleChanges; });
  int b = reg.OnMainControllerChanged([&] { ++controllerChanges; });
  carObject->SetActive(false);
  EXPECT_EQ(reg.activePlayerVehicle(), nullptr);
  carObject->SetActive(true);
  EXPECT_EQ(reg.activePlayerVehicle(), car);
  // One change when the car is switched off and one when it comes back.
  EXPECT_EQ(vehicleChanges, 2);
  VehicleSettings::For(engine).SetMobileController(VehicleSettings::kSteeringWheel);
  VehicleSettings::For(engine).SetMobileController(VehicleSettings::kSteeringWheel);
  VehicleSettings::For(engine).SetControllerType(VehicleSettings::ControllerType::Other);
  // Three calls but two notices: the second call sets the value already in place and is not
  // reported.
  EXPECT_EQ(controllerChanges, 2);
  // The callbacks refer to this function's locals, which end before the fixture's engine does, so
  // they are taken off first.
  reg.Unsubscribe(a);
  reg.Unsubscribe(b);
  // Each engine has its own settings.
  Engine other;
  EXPECT_EQ(VehicleSettings::For(other).mobileController(), VehicleSettings::kTouchScreen);
}

}  // namespace
}  // namespace trelvona
