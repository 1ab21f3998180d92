/*
 * Passes mouse events to the engine's input first, then to the canvas pointer with the position
 * mapped through the letterbox; buttons other than the left stop at the input.
 */
#include "app/window/window_mouse.h"

#include "app/window/canvas_pointer.h"
#include "platform/engine/engine.h"

namespace trelvona {

// At a height of 720, y 700 near the bottom edge becomes 20.
Vector2 WindowMouse::EngineAt(Vector2 at) const { return {at.x, static_cast<float>(height_) - at.y}; }

void WindowMouse::Motion(Vector2 at) {
  engine_.input().MoveMouse(EngineAt(at));
  pointer_.Move(engine_, layout_, CanvasPointer::kMouse, box_.ToCanvas(at));
}

void WindowMouse::Button(int button, bool down, Vector2 at) {
  Input& input = engine_.input();
  // Moved first, so the button changes at this event's own position.
  input.MoveMouse(EngineAt(at));
  input.SetMouseButton(button, down);
  if (button != 0) return;
  if (down)
    pointer_.Down(engine_, layout_, CanvasPointer::kMouse, box_.ToCanvas(at));
  else
    pointer_.Up(engine_, layout_, CanvasPointer::kMouse, box_.ToCanvas(at));
}

void WindowMouse::Wheel(Vector2 at, float notches) {
  engine_.input().Scroll(notches);
  pointer_.Wheel(engine_, layout_, box_.ToCanvas(at), notches);
}

}  // namespace trelvona
