#pragma once
// Keyboard and game-controller driving through the game's own on-screen controls: the
// pedals, arrows, wheel and buttons are found in the active scene and held or pressed
// as a finger would, so every rule that watches those widgets sees the same input.
// Which keys do what, and which widgets they reach, is the table in drive_controls.cpp.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/engine/ref.h"

namespace trelvona {

class Component;
class Engine;
class GameObject;
class GearSelector;

// A gear asked for this frame: the next one as a tap on the gear control gives, or one
// chosen directly.
enum class GearWish { None, Cycle, Drive, Reverse, Park };

// One frame of driving wishes, whatever device they came from.
struct DriveState {
  float gas = 0, brake = 0, steer = 0 /* -1 left .. 1 right */, handbrake = 0, nitrous = 0;
  bool horn = false, camera = false, reset = false, pause = false;     // pressed this frame
  bool leftIndicator = false, rightIndicator = false, hazard = false;  // pressed this frame
  GearWish gear = GearWish::None;
  void Merge(const DriveState& o);
};

class DriveControls {
 public:
  // What the keys held now (and those that went down this frame) ask for. Key names are
  // SDL's ("Up", "W", "Left Shift", "Space").
  // A key that went down and up again within one frame counts as held for that frame.
  static DriveState FromKeys(const std::set<std::string>& held, const std::set<std::string>& pressed);
  // What the controller buttons pressed this frame ask for. Button names are SDL's
  // ("x", "back", "rightshoulder").
  static DriveState FromPadButtons(const std::set<std::string>& pressed);
  // Holds, moves and lets go of the scene's widgets to match `state`; a widget this
  // class did not hold is never released by it (a finger may be on it). Widgets for which
  // `reachable` says no (a panel covers them) are left alone, as a finger could not reach
  // them either.
  using Reachable = std::function<bool(GameObject*)>;
  void Apply(Engine& engine, const DriveState& state, const Reachable& reachable = nullptr);
  void ReleaseAll();

  // The widget or button an action reaches in the active scene right now (nullptr: none).
  static Component* FindWidget(Engine& engine, const std::string& action);
  static Component* FindButton(Engine& engine, const std::string& action);
  // The gear control on screen, if any.
  static GearSelector* FindGear(Engine& engine);

 private:
  struct Held {
    Ref<GameObject> object;
    Component* widget = nullptr;
  };
  void Drive(const std::string& slot, Component* widget, float value);
  static void Shift(Engine& engine, GearWish wish, const Reachable& reachable);
  std::map<std::string, Held> held_;
};

}  // namespace trelvona
