// Keyboard and controller driving reach the game's own on-screen controls.
#include <gtest/gtest.h>

#include "app/window/drive_controls.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/steering_wheel.h"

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
  EXPECT_TRUE(Keys({}, {"Escape"}).pause);
  EXPECT_TRUE(Keys({}, {"Q"}).leftIndicator);
  EXPECT_TRUE(Keys({}, {"E"}).rightIndicator);
  EXPECT_TRUE(Keys({}, {"X"}).hazard);
  EXPECT_FALSE(Keys({"H"}).horn);  // holding the key honks once, on the press
  EXPECT_FALSE(Keys({"Q"}).leftIndicator);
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
