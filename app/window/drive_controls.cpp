#include "app/window/drive_controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/window/widget_ops.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"
#include "platform/vehicle/gear_selector.h"

namespace trelvona {

namespace {

// ---- the table ----------------------------------------------------------------
// Keys per action (SDL key names).
struct KeyBinding {
  const char* action;
  std::vector<std::string> keys;
};
const KeyBinding kKeys[] = {
    {"gas", {"Up", "W"}},
    {"brake", {"Down", "S"}},
    {"left", {"Left", "A"}},
    {"right", {"Right", "D"}},
    {"handbrake", {"Space"}},
    {"nitrous", {"Left Shift", "Right Shift"}},
    {"horn", {"H"}},
    {"camera", {"C"}},
    {"reset", {"R"}},
    // Escape is the menus' back key, which pauses a drive through its pause button.
    // Gears: a tap on the gear control, or one gear straight away.
    {"gear", {"G"}},
    {"drive", {"E"}},
    {"reverse", {"Q"}},
    {"park", {"P"}},
    // The car's lights: the indicators and the hazard lights.
    {"leftIndicator", {"Z"}},
    {"rightIndicator", {"X"}},
    {"hazard", {"F"}},
};

// Controller buttons per action (SDL button names); the sticks, triggers and the held
// buttons are read in the window.
const KeyBinding kPadButtons[] = {
    {"horn", {"x"}},
    {"camera", {"y"}},
    {"reset", {"back"}},
    {"pause", {"start"}},
    {"gear", {"rightshoulder"}},
    {"park", {"leftshoulder"}},
    {"leftIndicator", {"dpleft"}},
    {"rightIndicator", {"dpright"}},
    {"hazard", {"dpdown"}},
};

// The driving panel component and its widget fields, then object names to fall back on.
constexpr const char* kControlsComponent = "MobileButtons";
struct WidgetBinding {
  const char* action;
  std::vector<const char*> fields;
  std::vector<const char*> names;
};
const WidgetBinding kWidgets[] = {
    {"gas", {"gasButton", "gradualGasButton"}, {"GasButton", "GradualGasButton", "Gas"}},
    {"brake", {"brakeButton"}, {"BrakeButton", "Brake"}},
    {"left", {"leftButton"}, {"LeftButton", "Left"}},
    {"right", {"rightButton"}, {"RightButton", "Right"}},
    // Used for steering when the arrows are hidden (wheel and joystick layouts).
    {"wheel", {"steeringWheel", "joystick"}, {"SteeringWheel", "Joystick"}},
    {"handbrake", {"handbrakeButton"}, {"HandbrakeButton", "Handbrake"}},
    {"nitrous", {"NOSButton", "NOSButtonSteeringWheel"}, {"NOSButton", "NOSButtonSteeringWheel", "NitroButton"}},
};

// Buttons by the operation their click calls, then by object name.
struct ButtonBinding {
  const char* action;
  std::vector<const char*> methods;
  std::vector<const char*> names;
};
const ButtonBinding kButtons[] = {
    {"horn", {"Horn"}, {"HornButton", "Horn"}},
    {"camera", {"ChangeCamera"}, {"ChangeCameraButton", "CameraButton"}},
    {"reset", {"ResetCar"}, {"ResetButton", "ResetCarButton"}},
    {"pause", {"Pause"}, {"PauseButton", "Pause"}},
    {"gear", {"Cycle"}, {"GearButton"}},
    {"leftIndicator", {"LeftIndicator"}, {"Left Indicator Button"}},
    {"rightIndicator", {"RightIndicator"}, {"Right Indicator Button"}},
    {"hazard", {"HazardLights"}, {"Hazard Lights"}},
    // The pause key again, while the pause panel covers the pause button.
    {"resume", {"Resume"}, {"Resume"}},
};
// -------------------------------------------------------------------------------

Component* FindComponentNamed(GameObject& o, const char* type) {
  if (!o.activeSelf() || o.destroying()) return nullptr;
  for (auto& c : o.components())
    if (!c->destroying() && c->enabled() && std::strcmp(c->TypeName(), type) == 0) return c.get();
  for (auto& ch : o.children())
    if (auto* c = FindComponentNamed(*ch, type)) return c;
  return nullptr;
}

Component* ActiveWidget(GameObject* o) {
  if (!o || o->destroying() || !o->activeInHierarchy()) return nullptr;
  return WidgetOps::InputWidgetOn(o);
}

bool Alive(GameObject* o, Component* c) {
  if (!o || o->destroying()) return false;
  for (auto& x : o->components())
    if (x.get() == c) return !x->destroying();
  return false;
}

}  // namespace

void DriveState::Merge(const DriveState& o) {
  gas = std::max(gas, o.gas);
  brake = std::max(brake, o.brake);
  steer = std::clamp(steer + o.steer, -1.f, 1.f);
  handbrake = std::max(handbrake, o.handbrake);
  nitrous = std::max(nitrous, o.nitrous);
  horn = horn || o.horn;
  camera = camera || o.camera;
  reset = reset || o.reset;
  pause = pause || o.pause;
  leftIndicator = leftIndicator || o.leftIndicator;
  rightIndicator = rightIndicator || o.rightIndicator;
  hazard = hazard || o.hazard;
  if (gear == GearWish::None) gear = o.gear;
}

namespace {

bool AnyKey(const KeyBinding* table, size_t n, const std::set<std::string>& keys, const char* action) {
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].action, action) == 0)
      for (auto& k : table[i].keys)
        if (keys.count(k)) return true;
  return false;
}

// The buttons pressed this frame: the one-shot actions and the gear asked for.
template <size_t N>
void PressedActions(const KeyBinding (&table)[N], const std::set<std::string>& pressed, DriveState& s) {
  auto any = [&](const char* action) { return AnyKey(table, N, pressed, action); };
  s.horn = any("horn");
  s.camera = any("camera");
  s.reset = any("reset");
  s.pause = any("pause");
  s.leftIndicator = any("leftIndicator");
  s.rightIndicator = any("rightIndicator");
  s.hazard = any("hazard");
  if (any("gear"))
    s.gear = GearWish::Cycle;
  else if (any("drive"))
    s.gear = GearWish::Drive;
  else if (any("reverse"))
    s.gear = GearWish::Reverse;
  else if (any("park"))
    s.gear = GearWish::Park;
}

}  // namespace

DriveState DriveControls::FromKeys(const std::set<std::string>& held, const std::set<std::string>& pressed) {
  // A tap shorter than a frame (both edges in one poll, as at a software-drawn frame
  // rate) is still a press of the pedal.
  std::set<std::string> down = held;
  down.insert(pressed.begin(), pressed.end());
  auto any = [&](const char* action) { return AnyKey(kKeys, std::size(kKeys), down, action) ? 1.f : 0.f; };
  DriveState s;
  s.gas = any("gas");
  s.brake = any("brake");
  s.steer = any("right") - any("left");
  s.handbrake = any("handbrake");
  s.nitrous = any("nitrous");
  PressedActions(kKeys, pressed, s);
  return s;
}

DriveState DriveControls::FromPadButtons(const std::set<std::string>& pressed) {
  DriveState s;
  PressedActions(kPadButtons, pressed, s);
  return s;
}

GearSelector* DriveControls::FindGear(Engine& engine) {
  for (GearSelector* g : engine.FindObjectsOfType<GearSelector>())
    if (g->isActiveAndEnabled()) return g;
  return nullptr;
}

// A cycle presses the gear control's button as a tap would; a chosen gear goes to the
// selector itself. Either way a control that is hidden, or that a finger could not reach
// under a panel, takes nothing.
void DriveControls::Shift(Engine& engine, GearWish wish, const Reachable& reachable) {
  if (wish == GearWish::None) return;
  auto reach = [&](Component* c) { return c && (!reachable || reachable(c->gameObject())) ? c : nullptr; };
  if (wish == GearWish::Cycle) {
    if (auto* b = static_cast<Button*>(reach(FindButton(engine, "gear")))) b->Press();
    return;
  }
  auto* gear = static_cast<GearSelector*>(reach(FindGear(engine)));
  if (!gear) return;
  gear->SetDirection(wish == GearWish::Drive     ? GearSelector::kDrive
                     : wish == GearWish::Reverse ? GearSelector::kReverse
                                                 : GearSelector::kPark);
}

Component* DriveControls::FindWidget(Engine& engine, const std::string& action) {
  const WidgetBinding* binding = nullptr;
  for (auto& b : kWidgets)
    if (action == b.action) binding = &b;
  if (!binding) return nullptr;
  Component* controls = nullptr;
  for (GameObject* root : engine.Roots())
    if ((controls = FindComponentNamed(*root, kControlsComponent))) break;
  if (controls)
    for (const char* name : binding->fields)
      if (Component* w = ActiveWidget(WidgetOps::ObjectField(controls, name))) return w;
  for (const char* name : binding->names)
    if (Component* w = ActiveWidget(engine.Find(name))) return w;
  return nullptr;
}

Component* DriveControls::FindButton(Engine& engine, const std::string& action) {
  const ButtonBinding* binding = nullptr;
  for (auto& b : kButtons)
    if (action == b.action) binding = &b;
  if (!binding) return nullptr;
  auto buttons = engine.FindObjectsOfType<Button>();
  for (const char* method : binding->methods)
    for (Button* b : buttons)
      for (auto& call : b->onClick.calls)
        if (call.method == method) return b;
  for (const char* name : binding->names)
    if (GameObject* o = engine.Find(name))
      if (auto* b = o->GetComponent<Button>(); b && o->activeInHierarchy()) return b;
  return nullptr;
}

void DriveControls::Drive(const std::string& slot, Component* widget, float value) {
  Held& h = held_[slot];
  bool holding = h.widget && Alive(h.object, h.widget);
  if (widget && value != 0) {
    if (holding && h.widget != widget) WidgetOps::Release(h.widget);
    WidgetOps::Hold(widget, value);
    h = {widget->gameObject(), widget};
  } else {
    if (holding) WidgetOps::Release(h.widget);
    h = {};
  }
}

void DriveControls::Apply(Engine& engine, const DriveState& s, const Reachable& reachable) {
  auto reach = [&](Component* c) { return c && (!reachable || reachable(c->gameObject())) ? c : nullptr; };
  auto find = [&](const char* action) { return reach(FindWidget(engine, action)); };
  auto want = [&](const char* slot, float value) {
    // Only look the widget up when there is something to hold.
    Component* w = value != 0 ? find(slot) : nullptr;
    if (value != 0 || held_.count(slot)) Drive(slot, w, value);
  };
  want("gas", s.gas);
  want("brake", s.brake);
  want("handbrake", s.handbrake);
  want("nitrous", s.nitrous);
  if (s.steer != 0 && !find("left") && !find("right")) {
    Drive("left", nullptr, 0);
    Drive("right", nullptr, 0);
    want("wheel", s.steer);
  } else {
    want("wheel", 0);
    want("left", std::max(0.f, -s.steer));
    want("right", std::max(0.f, s.steer));
  }
  for (auto [flag, action] : {std::pair{s.horn, "horn"},
                              {s.camera, "camera"},
                              {s.reset, "reset"},
                              {s.pause, "pause"},
                              {s.leftIndicator, "leftIndicator"},
                              {s.rightIndicator, "rightIndicator"},
                              {s.hazard, "hazard"}}) {
    if (!flag) continue;
    Component* button = reach(FindButton(engine, action));
    if (!button && s.pause && std::strcmp(action, "pause") == 0) button = reach(FindButton(engine, "resume"));
    if (button) static_cast<Button*>(button)->Press();
  }
  Shift(engine, s.gear, reachable);
}

void DriveControls::ReleaseAll() {
  for (auto& [slot, h] : held_)
    if (h.widget && Alive(h.object, h.widget)) WidgetOps::Release(h.widget);
  held_.clear();
}

}  // namespace trelvona
