// Keyboard and controller driving reach the game's own on-screen controls.
#include "app/window/drive_controls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "app/window/canvas_layout.h"
#include "app/window/canvas_pointer.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/gear_selector.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/steering_wheel.h"
#include "platform/vehicle/vehicle_controller.h"

using namespace trelvona;

namespace {

// Stands in for the game's driving panel: the same type name and widget fields.
class DrivingPanel : public Component {
 public:
  const char* TypeName() const override { return "MobileButtons"; }
  GameObject* gasButton = nullptr;
  GameObject* leftButton = nullptr;
  GameObject* rightButton = nullptr;
  GameObject* steeringWheel = nullptr;
  void Describe(Fields& f) override {
    f.field("gasButton", gasButton);
    f.field("leftButton", leftButton);
    f.field("rightButton", rightButton);
    f.field("steeringWheel", steeringWheel);
  }
};

DriveState Keys(std::set<std::string> held, std::set<std::string> pressed = {}) {
  return DriveControls::FromKeys(held, pressed);
}

}  // namespace

TEST(DriveControls, KeyTableCoversTheDrivingKeys) {
  EXPECT_EQ(Keys({"W"}).gas, 1);
  EXPECT_EQ(Keys({"Up"}).gas, 1);
  EXPECT_EQ(Keys({"S"}).brake, 1);
  EXPECT_EQ(Keys({"Left"}).steer, -1);
  EXPECT_EQ(Keys({"D"}).steer, 1);
  EXPECT_EQ(Keys({"A", "D"}).steer, 0);
  EXPECT_EQ(Keys({"Space"}).handbrake, 1);
  EXPECT_EQ(Keys({"Left Shift"}).nitrous, 1);
  EXPECT_TRUE(Keys({}, {"H"}).horn);
  EXPECT_TRUE(Keys({}, {"C"}).camera);
  EXPECT_TRUE(Keys({}, {"R"}).reset);
  EXPECT_TRUE(Keys({}, {"Z"}).leftIndicator);
  EXPECT_TRUE(Keys({}, {"X"}).rightIndicator);
  EXPECT_TRUE(Keys({}, {"F"}).hazard);
  EXPECT_FALSE(Keys({"H"}).horn);  // holding the key honks once, on the press
  EXPECT_FALSE(Keys({"Z"}).leftIndicator);
  EXPECT_TRUE(DriveControls::FromPadButtons({"dpleft"}).leftIndicator);
  EXPECT_TRUE(DriveControls::FromPadButtons({"dpright"}).rightIndicator);
  EXPECT_TRUE(DriveControls::FromPadButtons({"dpdown"}).hazard);
  EXPECT_TRUE(DriveControls::FromPadButtons({"start"}).pause);
  // A tap whose press and release fell into one frame still presses the pedal.
  EXPECT_EQ(Keys({}, {"W"}).gas, 1);
}

TEST(DriveControls, PanelFieldsNameTheWidgetsAndLettingGoReleases) {
  Engine engine;
  auto* panel = engine.CreateObject("DrivingControls")->AddComponent<DrivingPanel>();
  auto* pedal = engine.CreateObject("Pedal");  // not a name the fallback knows
  auto* gas = pedal->AddComponent<PressHoldButton>();
  panel->gasButton = pedal;
  DriveControls controls;
  DriveState s;
  s.gas = 1;
  controls.Apply(engine, s);
  EXPECT_TRUE(gas->pressing);
  engine.Tick(0.1f);
  EXPECT_GT(gas->input, 0);
  controls.Apply(engine, {});
  EXPECT_FALSE(gas->pressing);
}

TEST(DriveControls, SteeringGoesToTheWheelWhenTheArrowsAreHidden) {
  Engine engine;
  auto* panel = engine.CreateObject("DrivingControls")->AddComponent<DrivingPanel>();
  panel->leftButton = engine.CreateObject("L");
  auto* left = panel->leftButton->AddComponent<PressHoldButton>();
  panel->rightButton = engine.CreateObject("R");
  panel->rightButton->AddComponent<PressHoldButton>();
  panel->steeringWheel = engine.CreateObject("W");
  auto* wheel = panel->steeringWheel->AddComponent<SteeringWheel>();
  DriveControls controls;
  DriveState s;
  s.steer = -1;
  controls.Apply(engine, s);
  EXPECT_TRUE(left->pressing);
  EXPECT_FALSE(wheel->pressing);
  // The wheel layout: the arrows go away and the same key turns the wheel left.
  panel->leftButton->SetActive(false);
  panel->rightButton->SetActive(false);
  controls.Apply(engine, s);
  EXPECT_TRUE(wheel->pressing);
  engine.Tick(0.1f);
  EXPECT_LT(wheel->input, 0);
  controls.Apply(engine, {});
  EXPECT_FALSE(wheel->pressing);
}

TEST(DriveControls, ObjectNamesAreTheFallbackAndFingersAreLeftAlone) {
  Engine engine;
  auto* handbrake = engine.CreateObject("HandbrakeButton")->AddComponent<PressHoldButton>();
  auto* brake = engine.CreateObject("BrakeButton")->AddComponent<PressHoldButton>();
  DriveControls controls;
  DriveState s;
  s.handbrake = 1;
  controls.Apply(engine, s);
  EXPECT_TRUE(handbrake->pressing);
  // A finger on the brake: idle keys must not let go of it.
  brake->Hold(1);
  controls.Apply(engine, {});
  EXPECT_FALSE(handbrake->pressing);
  EXPECT_TRUE(brake->pressing);
}

TEST(DriveControls, ActionKeysPressTheButtonThatCallsTheirOperation) {
  Engine engine;
  auto* target = engine.CreateObject("DrivingControls");
  auto* hornObject = engine.CreateObject("Klaxon");
  auto* horn = hornObject->AddComponent<Button>();
  PersistentCall call;
  call.target = target;
  call.component = "MobileButtons";
  call.method = "Horn";
  horn->onClick.calls.push_back(call);
  int honks = 0;
  horn->onClick.AddListener([&] { ++honks; });
  EXPECT_EQ(DriveControls::FindButton(engine, "horn"), horn);
  EXPECT_EQ(DriveControls::FindButton(engine, "reset"), nullptr);
  DriveControls controls;
  DriveState s;
  s.horn = true;
  controls.Apply(engine, s);
  EXPECT_EQ(honks, 1);
  // A button that cannot take input ignores the key, as it ignores a finger.
  horn->interactable = false;
  controls.Apply(engine, s);
  EXPECT_EQ(honks, 1);
}

namespace {

// The real game on its shipped scenes, driven through the window's own input path: the
// key and controller tables, the pointer on the laid-out canvas.
class WindowDrivingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.dataDir =
        (std::filesystem::temp_directory_path() / ("trelvona-window-drive-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(options.dataDir);
    runtime = std::make_unique<GameRuntime>(options);
    std::string error;
    ASSERT_TRUE(runtime->Open(error)) << error;
    runner = std::make_unique<ScriptRunner>(*runtime);
  }
  void TearDown() override {
    runner.reset();
    runtime.reset();
    std::filesystem::remove_all(options.dataDir);
  }
  void Lines(const std::string& text) { ASSERT_EQ(runner->RunText(text, "test"), 0); }
  Engine& engine() { return runtime->engine(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine().Tick(1.f / 60);
  }
  // As the window applies them: only to the controls a finger could reach now.
  void Apply(const DriveState& wish) {
    auto layout = CanvasLayout::Build(engine());
    controls.Apply(engine(), wish, [&layout](GameObject* widget) { return CanvasPointer::Reaches(layout, widget); });
  }
  // One frame in which the keys go down (and up again), then the frames after.
  void Tap(DriveState wish) {
    Apply(wish);
    Frames(1);
    Apply({});
    Frames(1);
  }
  void Click(GameObject* widget) {
    auto layout = CanvasLayout::Build(engine());
    for (auto& n : layout)
      if (n.object == widget) {
        Vector2 at{(n.rect.x0 + n.rect.x1) / 2, (n.rect.y0 + n.rect.y1) / 2};
        pointer.Down(engine(), layout, CanvasPointer::kMouse, at);
        Frames(1);
        pointer.Up(engine(), CanvasLayout::Build(engine()), CanvasPointer::kMouse, at);
        Frames(1);
        return;
      }
    ADD_FAILURE() << widget->name() << " is not on a shown canvas";
  }
  void DriveFor(const std::set<std::string>& held, float seconds) {
    for (float t = 0; t < seconds; t += 1.f / 60) {
      Apply(DriveControls::FromKeys(held, {}));
      Frames(1);
    }
    Apply({});
  }
  std::string GearLabel(GearSelector* gear) { return gear && gear->label ? gear->label->text : "(no label)"; }

  RuntimeOptions options;
  std::unique_ptr<GameRuntime> runtime;
  std::unique_ptr<ScriptRunner> runner;
  DriveControls controls;
  CanvasPointer pointer;
};

constexpr const char* kParkingLevel =
    "scene 0\n"
    "key set secure SelectedCar string Korvan\n"
    "key set secure GameMode string Parking\n"
    "key set secure ParkingLevelID int 0\n"
    "scene 1\n"
    "run 1\n";

}  // namespace

TEST_F(WindowDrivingTest, TheGearControlCyclesUnderTheMouseAndKeysAndButtonsPickGears) {
  Lines(kParkingLevel);
  GearSelector* gear = DriveControls::FindGear(engine());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(GearLabel(gear), "D");
  // Clicking the control goes Drive, Reverse, Park and round again, its letter with it.
  const std::pair<int, const char*> cycle[] = {
      {GearSelector::kReverse, "R"}, {GearSelector::kPark, "P"}, {GearSelector::kDrive, "D"}};
  for (auto [direction, letter] : cycle) {
    Click(gear->gameObject());
    EXPECT_EQ(gear->direction, direction) << letter;
    EXPECT_EQ(GearLabel(gear), letter);
  }
  struct Case {
    DriveState wish;
    int direction;
    const char* letter;
  };
  const Case cases[] = {
      {Keys({}, {"Q"}), GearSelector::kReverse, "R"},
      {Keys({}, {"P"}), GearSelector::kPark, "P"},
      {Keys({}, {"E"}), GearSelector::kDrive, "D"},
      {Keys({}, {"G"}), GearSelector::kReverse, "R"},  // the key taps the control
      {DriveControls::FromPadButtons({"leftshoulder"}), GearSelector::kPark, "P"},
      {DriveControls::FromPadButtons({"rightshoulder"}), GearSelector::kDrive, "D"},
  };
  for (const Case& c : cases) {
    Tap(c.wish);
    EXPECT_EQ(gear->direction, c.direction) << c.letter;
    EXPECT_EQ(GearLabel(gear), c.letter);
  }
  // The car follows the gear: reverse and the gas key back it up.
  Tap(Keys({}, {"Q"}));
  DriveFor({"W"}, 2);
  auto* car = engine().Find("Cars")->FindChild("Korvan")->GetComponent<VehicleController>();
  EXPECT_LT(car->speed(), -5);
}

TEST_F(WindowDrivingTest, AFailedLevelsCarTakesNoKeysButtonsOrGears) {
  Lines(kParkingLevel);
  // Three crashes into the parked car beside the slot lose the level.
  Lines(
      "collide /Cars/Korvan /Parking/ParkingLevels/1/{collider}\n"
      "collide /Cars/Korvan /Parking/ParkingLevels/1/{collider}\n"
      "collide /Cars/Korvan /Parking/ParkingLevels/1/{collider}\n"
      "expect /LevelEnd/LevelFailed.activeSelf == true\n");
  GearSelector* gear = DriveControls::FindGear(engine());
  ASSERT_NE(gear, nullptr);
  Tap(Keys({}, {"Q"}));
  Tap(DriveControls::FromPadButtons({"rightshoulder"}));
  EXPECT_EQ(gear->direction, GearSelector::kDrive);
  auto* carObject = engine().Find("Cars")->FindChild("Korvan");
  Vector3 before = carObject->transform().position();
  DriveFor({"W", "Left Shift", "D"}, 2);
  Tap(Keys({}, {"R"}));  // the reset button would lift the car
  Frames(30);
  EXPECT_LT(Vector3::Distance(before, carObject->transform().position()), 0.2f);
  EXPECT_LT(std::fabs(carObject->GetComponent<VehicleController>()->speed()), 1.f);
}
