#pragma once
// Menus by keyboard or gamepad alone: the arrow keys and the d-pad move a focus from
// control to control across the screen (a scrolled list follows it), Enter, Space or the pad's A button presses the
// focused one as a click would, and a ring shows where the focus is. Only while no driving control can be reached: in
// the city the same keys drive the car, and the pause and level-end panels, which cover the driving controls, take the
// arrows again. Escape, and the pad's B in a menu, press the screen's own way back: the
// close or back button of what is on top, or a drive's pause button (B drives the
// nitrous while the car can be driven; the pad pauses with Start).
#include <set>
#include <string>
#include <vector>

#include "app/window/canvas_layout.h"
#include "platform/engine/ref.h"

struct ImDrawList;

namespace trelvona {

class CanvasPointer;
class Engine;

class MenuNavigator {
 public:
  // Key names as the window reads them (SDL's: "Up", "Return"), pad buttons as SDL names
  // them ("dpup", "a"), each pressed this frame. Returns whether any of them was taken.
  bool Step(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout,
            const std::set<std::string>& keysPressed, const std::set<std::string>& padPressed);
  // The control with the focus, while it is on screen and can be pressed.
  GameObject* focused(const std::vector<WidgetNode>& layout) const;
  void DrawFocus(ImDrawList& draw, const Letterbox& box, const std::vector<WidgetNode>& layout) const;

  // Whether the keys steer the menus now: no driving control is within a finger's reach.
  static bool Navigating(const std::vector<WidgetNode>& layout);
  // The controls a focus can rest on, in the layout's order.
  static std::vector<int> Controls(const std::vector<WidgetNode>& layout);
  // The button the back key presses on this screen, or -1: none (the main menu has no
  // way back, and a back key never quits).
  static int BackControl(const std::vector<WidgetNode>& layout);

 private:
  enum class Way { None, Up, Down, Left, Right };
  static Way WayOf(const std::set<std::string>& keys, const std::set<std::string>& pad);
  int Find(const std::vector<WidgetNode>& layout) const;
  static void Click(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout, int node);
  static void ScrollIntoView(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout, int node);
  static int Nearest(const std::vector<WidgetNode>& layout, const std::vector<int>& controls, int from, Way way);

  Ref<GameObject> focus_;
};

}  // namespace trelvona
