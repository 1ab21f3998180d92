#include "app/window/drive_controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/window/widget_ops.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

namespace {

// ---- the table ----------------------------------------------------------------
// Keys per action (SDL key names).
struct KeyBinding {
  const char* action;
  std::vector<std::string> keys;
};
const KeyBinding kKeys[] = {
    {"gas", {"Up", "W"}},          {"brake", {"Down", "S"}},
    {"left", {"Left", "A"}},       {"right", {"Right", "D"}},
    {"handbrake", {"Space"}},      {"nitrous", {"Left Shift", "Right Shift"}},
    {"horn", {"H"}},               {"camera", {"C"}},
    {"reset", {"R"}},              {"pause", {"Escape"}},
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
  if (!o || !GameObject::Exists(o) || o->destroying() || !o->activeInHierarchy()) return nullptr;
  return WidgetOps::InputWidgetOn(o);
}

bool Alive(Engine& engine, GameObject* o, Component* c) {
  if (!o || !engine.IsAlive(o) || o->destroying()) return false;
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
}

DriveState DriveControls::FromKeys(const std::set<std::string>& held, const std::set<std::string>& pressed) {
  auto any = [](const std::set<std::string>& keys, const char* action) {
    for (auto& b : kKeys)
      if (std::strcmp(b.action, action) == 0)
        for (auto& k : b.keys)
          if (keys.count(k)) return true;
    return false;
  };
  DriveState s;
  s.gas = any(held, "gas") ? 1.f : 0.f;
  s.brake = any(held, "brake") ? 1.f : 0.f;
  s.steer = (any(held, "right") ? 1.f : 0.f) - (any(held, "left") ? 1.f : 0.f);
  s.handbrake = any(held, "handbrake") ? 1.f : 0.f;
  s.nitrous = any(held, "nitrous") ? 1.f : 0.f;
  s.horn = any(pressed, "horn");
  s.camera = any(pressed, "camera");
  s.reset = any(pressed, "reset");
  s.pause = any(pressed, "pause");
  return s;
}

Component* DriveControls::FindWidget(Engine& engine, const std::string& action) {
  const WidgetBinding* binding = nullptr;
  for (auto& b : kWidgets)
    if (action == b.action) binding = &b;
  if (!binding) return nullptr;
  Component* controls = nullptr;
  for (GameObject* root : engine.Roots())
    if ((controls = FindComponentNamed(*root, kControlsComponent))) break;
  if (controls) {
    Fields f;
    f.target = controls;
    controls->Describe(f);
    for (const char* name : binding->fields) {
      FieldEntry* e = f.Find(name);
      if (!e) continue;
      Value v = e->access->Get();
      GameObject* o = v.kind == Value::Kind::Object      ? v.object
                      : v.kind == Value::Kind::Component && v.component ? v.component->gameObject()
                                                                        : nullptr;
      if (Component* w = ActiveWidget(o)) return w;
    }
  }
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

void DriveControls::Drive(Engine& engine, const std::string& slot, Component* widget, float value) {
  Held& h = held_[slot];
  bool holding = h.widget && Alive(engine, h.object, h.widget);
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
    if (value != 0 || held_.count(slot)) Drive(engine, slot, w, value);
  };
  want("gas", s.gas);
  want("brake", s.brake);
  want("handbrake", s.handbrake);
  want("nitrous", s.nitrous);
  if (s.steer != 0 && !find("left") && !find("right")) {
    Drive(engine, "left", nullptr, 0);
    Drive(engine, "right", nullptr, 0);
    want("wheel", s.steer);
  } else {
    want("wheel", 0);
    want("left", std::max(0.f, -s.steer));
    want("right", std::max(0.f, s.steer));
  }
  for (auto [flag, action] : {std::pair{s.horn, "horn"}, {s.camera, "camera"}, {s.reset, "reset"}, {s.pause, "pause"}}) {
    if (!flag) continue;
    Component* button = reach(FindButton(engine, action));
    if (!button && s.pause && std::strcmp(action, "pause") == 0) button = reach(FindButton(engine, "resume"));
    if (button) static_cast<Button*>(button)->Press();
  }
}

void DriveControls::ReleaseAll(Engine& engine) {
  for (auto& [slot, h] : held_)
    if (h.widget && Alive(engine, h.object, h.widget)) WidgetOps::Release(h.widget);
  held_.clear();
}

}  // namespace trelvona
