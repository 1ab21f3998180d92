/*
 * Holds widgets of a driving panel, runs frames, and checks what reaches the controller of the
 * selected car and which widgets are on screen. The fixture creates the car and the panel with its
 * pedals, then ticks once, so the panel has found its car before a test body begins. Holds and
 * settings are made first and a step follows, because the panel passes inputs on during a tick.
 * Reset and horn are called directly and act at once; there the steps just let time pass for the
 * waiting periods.
 */
#include "game/vehicle/mobile_buttons.h"

#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/rigidbody.h"
#include "platform/traffic/traffic_waypoint.h"
#include "platform/vehicle/joystick.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/steering_wheel.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_network_sync.h"
#include "platform/vehicle/vehicle_settings.h"
#include "tests/core/core_fixture.h"

namespace trelvona {
namespace {

// The driving panel of a city with every widget, over a cars container with one car. No
// physics: the car's controller only holds the inputs it is given.
class DrivingPanel : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The stored name has to match the car object created below, and both are in place before the
    // first step, because the panel looks its car up by that name.
    secure().SetString(keys::kSelectedCar, "Passat");
    cars = engine.CreateObject("Cars");
    car = MakeCar("Passat", cars);
    GameObject* canvas = engine.CreateObject("DrivingControls");
    panel = canvas->AddComponent<MobileButtons>();
    panel->gasButton = Pedal(canvas, "Gas", {600, -300, 0});
    panel->gradualGasButton = Pedal(canvas, "GradualGas", {600, -300, 0});
    panel->brakeButton = Pedal(canvas, "Brake", {400, -300, 0});
    panel->leftButton = Pedal(canvas, "Left", {-700, -300, 0});
    panel->rightButton = Pedal(canvas, "Right", {-500, -300, 0});
    panel->handbrakeButton = Pedal(canvas, "Handbrake", {200, -300, 0});
    panel->NOSButton = Pedal(canvas, "NOS", {600, -100, 0});
    panel->NOSButtonSteeringWheel = Pedal(canvas, "NOSWheel", {300, -100, 0});
    panel->steeringWheel = engine.CreateObject("Wheel", canvas)->AddComponent<SteeringWheel>();
    panel->joystick = engine.CreateObject("Joystick", canvas)->AddComponent<Joystick>();
    panel->gearButton = engine.CreateObject("Gear", canvas);
    panel->cars = cars;
    Step();
  }
  // Builds what the tests need of a car: the Player tag, a rigidbody for the reset, a controller
  // that receives the inputs, and a child called Horn, which the horn test looks up by that name.
  // Created under the cars container, a further car becomes the active player vehicle, so calling
  // this in a test body is also how a vehicle change is triggered.
  VehicleController* MakeCar(const char* name, GameObject* parent, bool nitrous = true) {
    GameObject* o = engine.CreateObject(name, parent);
    o->set_tag("Player");
    o->AddComponent<Rigidbody>();
    auto* c = o->AddComponent<VehicleController>();
    c->car.useNitrous = nitrous;
    engine.CreateObject("Horn", o)->AddComponent<AudioSource>();
    return c;
  }
  PressHoldButton* Pedal(GameObject* canvas, const char* name, Vector3 at) {
    GameObject* o = engine.CreateObject(name, canvas);
    o->transform().set_position(at);
    auto* b = o->AddComponent<PressHoldButton>();
    b->sensitivity = b->gravity = 1000;  // full input within one frame
    return b;
  }
  void Step(int frames = 1) {
    // Frames have a fixed length, so counts convert to time: 60 frames are one second and 100
    // frames about 1.67 s.
    for (int i = 0; i < frames; ++i) engine.Tick(1.f / 60);
  }
  static bool Shown(const Component* c) { return c->gameObject()->activeSelf(); }
  VehicleSettings& settings() { return VehicleSettings::For(engine); }

  GameObject* cars = nullptr;
  VehicleController* car = nullptr;
  MobileButtons* panel = nullptr;
};

TEST_F(DrivingPanel, FindsTheSelectedCarAndFeedsItEveryInput) {
  EXPECT_EQ(panel->car, car->gameObject());
  panel->gasButton->Hold(0.5f);
  panel->brakeButton->Hold(0.25f);
  panel->rightButton->Hold(1);
  panel->handbrakeButton->Hold(1);
  panel->NOSButton->Hold(1);
  Step(3);  // the nitrous button shows from the second frame, once the car said it has nitrous
  // The gas and brake amounts differ on purpose, so swapped pedals would fail here.
  EXPECT_FLOAT_EQ(car->gasInput, 0.5f);
  EXPECT_FLOAT_EQ(car->brakeInput, 0.25f);
  EXPECT_FLOAT_EQ(car->steerInput, 1);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1);
  EXPECT_FLOAT_EQ(car->boostInput, 1);
}

TEST_F(DrivingPanel, NonMobileControllerFeedsNothingAndHidesEverythingAtTheNextVehicleChange) {
  settings().SetControllerType(VehicleSettings::ControllerType::Other);
  panel->gasButton->Hold(1);
  Step(3);
  EXPECT_EQ(car->gasInput, 0);
  // The switch itself already hides the panel through the controller-changed event; a
  // vehicle change does it again after the widgets were shown by hand.
  panel->gasButton->gameObject()->SetActive(true);
  // No step follows, so the hiding has to happen while the new car is being added, not in a later
  // frame.
  MakeCar("Other", cars);
  EXPECT_FALSE(Shown(panel->gasButton));
  EXPECT_FALSE(Shown(panel->gradualGasButton));
  EXPECT_FALSE(Shown(panel->joystick));
  EXPECT_FALSE(panel->gearButton->activeSelf());
}

TEST_F(DrivingPanel, CarWithoutNitrousHidesTheNitrousButtonsFromTheFirstFedFrame) {
  MakeCar("Plain", cars, false);  // now the active player vehicle
  // Raised by hand, so that finding it lowered after the step shows the value came from the car.
  panel->canUseNos = true;
  Step();
  EXPECT_FALSE(panel->canUseNos);
  // The flag drops in one frame and the button is checked after the next, since the buttons follow
  // the flag with a frame of delay.
  Step();
  EXPECT_FALSE(Shown(panel->NOSButton));
  // Hidden by hand so that the check below shows EnableButtons leaving it hidden for a car without
  // nitrous, while it still shows the gas pedal.
  panel->NOSButtonSteeringWheel->gameObject()->SetActive(false);
  panel->EnableButtons();
  EXPECT_FALSE(Shown(panel->NOSButton));
  EXPECT_FALSE(Shown(panel->NOSButtonSteeringWheel));
  EXPECT_TRUE(Shown(panel->gasButton));
}

// Two full gas pedals give 1 + 1 = 2, while two full nitrous buttons are held to 1. Code that
// reads gasInput must therefore cope with values above 1.
TEST_F(DrivingPanel, GasPedalsAddUpUnclampedWhileNitrousStaysAtMostOne) {
  panel->gasButton->Hold(1);
  panel->gradualGasButton->Hold(1);
  panel->NOSButton->Hold(1);
  panel->NOSButtonSteeringWheel->Hold(1);
  Step(2);
  EXPECT_FLOAT_EQ(car->gasInput, 2);
  EXPECT_FLOAT_EQ(car->boostInput, 1);
}

TEST_F(DrivingPanel, EachLayoutShowsItsWidgetsAndSteersWithThem) {
  struct Case {
    int kind;
    bool arrows, wheel, stick, nos, nosWheel;
    float steer;  // left 0.25 and right 1 held, wheel at -0.5, stick at 0.3, tilt x 0.2
  };
  const Case cases[] = {
      {VehicleSettings::kTouchScreen, true, false, false, true, true, 0.75f - 0.5f + 0.3f},
      {VehicleSettings::kGyro, false, false, false, true, true, 0.75f - 0.5f + 0.3f + 0.2f * 2.5f},
      {VehicleSettings::kSteeringWheel, false, true, false, false, true, 0.75f - 0.5f + 0.3f},
      {VehicleSettings::kJoystick, false, false, true, true, true, 0.75f - 0.5f + 0.3f},
  };
  // Set once for all rows: under gyro the tilt adds 0.2 * 2.5 = 0.5 to the steering, and the other
  // rows show that it counts for nothing there.
  engine.input().SetAcceleration({0.2f, -1, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    settings().SetMobileController(c.kind);
    // Held anew in each pass, because arrows hidden by the previous layout have dropped their
    // press.
    panel->leftButton->Hold(0.25f);
    panel->rightButton->Hold(1);
    panel->steeringWheel->Hold(-0.5f);
    panel->joystick->Hold(0.3f);
    Step(2);
    EXPECT_EQ(Shown(panel->leftButton), c.arrows);
    EXPECT_EQ(Shown(panel->rightButton), c.arrows);
    EXPECT_EQ(Shown(panel->steeringWheel), c.wheel);
    EXPECT_EQ(Shown(panel->joystick), c.stick);
    EXPECT_EQ(Shown(panel->NOSButton), c.nos);
    EXPECT_EQ(Shown(panel->NOSButtonSteeringWheel), c.nosWheel);
    // Hidden arrows let go of their press, so only the shown widgets steer.
    float arrows = c.arrows ? 0.75f : 0.f;
    // The table's steer includes 1 - 0.25 = 0.75 from the arrows, which is taken out and put back
    // just where they are shown. The wheel's -0.5 and the stick's 0.3 count in every row, shown or
    // not. For gyro this gives 1.05 - 0.75 + 0 = 0.3, for the joystick 0.55 - 0.75 + 0 = -0.2.
    EXPECT_NEAR(car->steerInput, c.steer - 0.75f + arrows, 1e-5f);
  }
}

TEST_F(DrivingPanel, BrakeStandsInForTheLeftArrowUnderGyroAndGoesBackWhenTheArrowReturns) {
  Vector3 start = panel->brakeButton->transform().position();
  // The panel has noted the brake's own place by the end of its first frame; that is what it
  // returns to after the brake has been moved onto the left arrow.
  EXPECT_EQ(panel->orgBrakeButtonPos, start);
  settings().SetMobileController(VehicleSettings::kGyro);
  Step();
  EXPECT_EQ(panel->brakeButton->transform().position(), panel->leftButton->transform().position());
  // Back to arrows, both through the settings (which also raises the controller change
  // that shows every widget) and with the kind set while the change goes unheard.
  settings().SetMobileController(VehicleSettings::kTouchScreen);
  Step();
  EXPECT_TRUE(Shown(panel->leftButton));
  EXPECT_EQ(panel->brakeButton->transform().position(), start);
  settings().SetMobileController(VehicleSettings::kGyro);
  Step();
  // A disabled panel does not hear the controller change, so after it is enabled again the new
  // kind has to be picked up by the frame itself.
  panel->set_enabled(false);
  settings().SetMobileController(VehicleSettings::kTouchScreen);
  panel->set_enabled(true);
  // Enabling alone does not restore the layout; the next step does.
  EXPECT_FALSE(Shown(panel->leftButton));
  Step();
  EXPECT_TRUE(Shown(panel->leftButton));
  EXPECT_EQ(panel->brakeButton->transform().position(), start);
}

TEST_F(DrivingPanel, ResetStandsTheCarUpOnceEveryOneAndAHalfSeconds) {
  Transform& t = car->transform();
  t.set_position({10, 0.5f, 20});
  t.set_rotation(Quaternion::Euler(0, 90, 60));  // on its side, heading east
  panel->ResetCar();
  // The reset lifts the car 3 m above where it lay: 0.5 + 3 = 3.5. The heading of 90 degrees
  // stays, while pitch and roll go to zero.
  EXPECT_NEAR(t.position().y, 3.5f, 1e-4f);
  EXPECT_NEAR(t.position().x, 10, 1e-4f);
  Vector3 e = t.eulerAngles();
  EXPECT_NEAR(e.y, 90, 1e-2f);
  // Adding 360 and taking the remainder turns a reported full circle into 0, so 360 also counts as
  // level.
  EXPECT_NEAR(std::fmod(e.x + 360, 360), 0, 1e-2f);
  EXPECT_NEAR(std::fmod(e.z + 360, 360), 0, 1e-2f);
  EXPECT_FALSE(car->GetComponent<Rigidbody>()->isKinematic);

  Step(60);  // one second later: refused
  panel->ResetCar();
  EXPECT_NEAR(t.position().y, 3.5f, 1e-4f);
  // 60 + 32 frames are about 1.53 s since the first reset. The refused try after one second must
  // not start the wait again, or this one would be refused too.
  Step(32);  // past 1.5 s: allowed again
  panel->ResetCar();
  // Nothing pulls the car down here, so the second lift starts from 3.5 and ends at 6.5.
  EXPECT_NEAR(t.position().y, 6.5f, 1e-4f);
}

TEST_F(DrivingPanel, ResetInACityPutsAFallenOrFlippedCarOnTheNearestLaneAlongIt) {
  // Two lanes of a road running north-south, one each way, 3.5 m apart.
  GameObject* lanes = engine.CreateObject("TrafficLanes");
  // Makes a lane of two waypoints. The link from the first to the second gives the direction of
  // travel; the second has no successor and ends the lane.
  auto lane = [&](const std::string& name, Vector3 from, Vector3 to) {
    GameObject* a = engine.CreateObject(name + "A", lanes);
    GameObject* b = engine.CreateObject(name + "B", lanes);
    a->transform().set_position(from);
    b->transform().set_position(to);
    a->AddComponent<TrafficWaypoint>()->next = {b};
    b->AddComponent<TrafficWaypoint>();
  };
  lane("North", {1.75f, 0, -50}, {1.75f, 0, 50});
  lane("South", {-1.75f, 0, 50}, {-1.75f, 0, -50});
  // With lanes set, the reset moves the car onto a lane instead of lifting it on the spot as in
  // the test above.
  panel->roadLanes = lanes;
  struct Case {
    const char* what;
    Vector3 at, euler;
    float laneX;
    Vector3 along;  // the lane's direction of travel
  };
  const Case cases[] = {
      {"rolled onto its roof beside the northbound lane", {4, 0.8f, 10}, {0, 200, 180}, 1.75f, {0, 0, 1}},
      {"fallen below the road next to the southbound lane", {-3, -20, -5}, {30, 10, 0}, -1.75f, {0, 0, -1}},
  };
  // Sideways, the first car is 2.25 m from the northbound lane and 5.75 m from the other; the
  // second is 1.25 m from the southbound lane and 4.75 m from the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform& t = car->transform();
    t.set_position(c.at);
    t.set_rotation(Quaternion::Euler(c.euler));
    panel->ResetCar();
    Step(100);  // settles, and the next reset is allowed again
    EXPECT_NEAR(t.position().x, c.laneX, 0.2f);
    EXPECT_NEAR(t.position().z, c.at.z, 0.5f);
    EXPECT_LT(std::fabs(t.position().y), 1.f);
    Vector3 up = t.rotation() * Vector3::Up();
    EXPECT_GT(up.y, 0.99f);
    // Both cars start out facing roughly against their lane, for example yaw 200 beside the
    // northbound one, so a reset that kept the old heading would fail.
    EXPECT_GT(Vector3::Dot(t.forward(), c.along), 0.99f);
  }
}

TEST_F(DrivingPanel, HornIsHeardAndFlaggedForATenthOfASecond) {
  panel->Horn();
  EXPECT_TRUE(panel->hornCheck);
  EXPECT_TRUE(car->gameObject()->FindChild("Horn")->GetComponent<AudioSource>()->isPlaying());
  // Five frames are about 0.083 s and seven about 0.117 s, which puts the two checks on either
  // side of 0.1 s.
  Step(5);
  EXPECT_TRUE(panel->hornCheck);
  Step(2);
  EXPECT_FALSE(panel->hornCheck);
}

TEST_F(DrivingPanel, InAnOnlineRoomOnlyAnOwnedFirstPlayerCarIsOurs) {
  secure().SetString(keys::kGameMode, keys::kGameModeMultiplayer);
  for (bool mine : {false, true}) {
    SCOPED_TRACE(mine);
    car->gameObject()->AddComponent<VehicleNetworkSync>()->isMine = mine;
    // The fixture's panel took the car before the game mode changed, so each pass uses a new panel
    // that searches under the online rules.
    auto* again = engine.CreateObject("DrivingControls2")->AddComponent<MobileButtons>();
    again->cars = cars;
    Step();
    EXPECT_EQ(again->car, mine ? car->gameObject() : nullptr);
    Vector3 before = car->transform().position();
    // On the pass where the car is not ours the panel has no car, and both calls must then do
    // nothing.
    again->Horn();
    again->ResetCar();
    EXPECT_EQ(again->hornCheck, mine);
    EXPECT_EQ(car->transform().position() == before, !mine);
    engine.Destroy(again->gameObject());
    // Removed before the next pass, so that the car carries one sync component at a time.
    engine.Destroy(car->GetComponent<VehicleNetworkSync>());
    Step();
  }
}

TEST_F(DrivingPanel, CarThatDoesNotAcceptControlGetsNoInputsButStillSaysWhetherItHasNitrous) {
  car->canControl = false;
  car->car.useNitrous = false;
  panel->canUseNos = true;
  panel->gasButton->Hold(1);
  Step(2);
  EXPECT_EQ(car->gasInput, 0);
  EXPECT_FALSE(panel->canUseNos);
  car->canControl = true;
  // The gas is still held and control is allowed again, so a zero here is due to the external
  // controller alone.
  car->externalController = true;
  Step(2);
  EXPECT_EQ(car->gasInput, 0);
}

}  // namespace
}  // namespace trelvona
