#pragma once
// What the window does with the mouse. The canvas widgets take the left button first (a
// press, a drag of a slider or a list, a held pedal); the game's own input sees every
// button, the motion and the wheel whatever lies under the pointer, which is how the
// garage's orbit camera turns and zooms. Positions are drawable pixels from the top-left;
// the game reads them in pixels with y up.
#include <vector>

#include "app/window/canvas_layout.h"

namespace trelvona {

class CanvasPointer;
class Engine;

class WindowMouse {
 public:
  WindowMouse(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout, const Letterbox& box,
              int drawableHeight)
      : engine_(engine), pointer_(pointer), layout_(layout), box_(box), height_(drawableHeight) {}

  void Motion(Vector2 at);
  // `button` 0 left, 1 right, 2 middle.
  void Button(int button, bool down, Vector2 at);
  // Notches away from the player are positive.
  void Wheel(Vector2 at, float notches);

 private:
  Vector2 EngineAt(Vector2 at) const;

  Engine& engine_;
  CanvasPointer& pointer_;
  const std::vector<WidgetNode>& layout_;
  const Letterbox& box_;
  int height_;
};

}  // namespace trelvona
