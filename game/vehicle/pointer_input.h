#pragma once
// Reading the engine's input the way the orbit cameras name it: key codes, where 323 to
// 325 are the pointer buttons 0 to 2, and mouse motion as an axis rather than pixels.
#include <string>

#include "platform/engine/input.h"

namespace trelvona {

inline constexpr int kPointerButton0 = 323;
inline constexpr int kPointerButton2 = 325;
inline constexpr int kLeftControl = 306;
inline constexpr int kLeftAlt = 308;
// The window build names these keys so; letters, digits and space by their character.
inline constexpr const char* kLeftControlName = "left ctrl";
inline constexpr const char* kLeftAltName = "left alt";
// One pixel of mouse travel moves the axis by a tenth, as desktop mouse axes are tuned.
inline constexpr float kMouseAxisPerPixel = 0.1f;

inline bool KeyCodeHeld(const Input& in, int code) {
  if (code >= kPointerButton0 && code <= kPointerButton2) return in.GetMouseButton(code - kPointerButton0);
  if (code == kLeftControl) return in.GetKey(kLeftControlName);
  if (code == kLeftAlt) return in.GetKey(kLeftAltName);
  if (code > ' ' && code < 127) return in.GetKey(std::string(1, static_cast<char>(code)));
  if (code == ' ') return in.GetKey("space");
  return false;
}

inline Vector2 MouseAxes(const Input& in) { return in.mouseDelta() * kMouseAxisPerPixel; }

// The engine counts wheel notches; the cameras' zoom rates are tuned for a scroll axis that
// moves a tenth per notch, as desktop wheel axes are.
inline constexpr float kScrollAxisPerNotch = 0.1f;
inline float ScrollAxis(const Input& in) { return in.mouseScroll() * kScrollAxisPerNotch; }

// Degrees in (-180, 180], so a camera tilted a little upwards reads as a small negative
// pitch rather than as 350.
inline float SignedAngle(float degrees) {
  while (degrees > 180) degrees -= 360;
  while (degrees <= -180) degrees += 360;
  return degrees;
}

}  // namespace trelvona
