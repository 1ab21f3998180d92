/*
 * Stores what the feeding side reports until game code reads it. Held buttons, held keys, pointer
 * position and tilt persist between frames, while press and release edges, mouse movement and
 * scroll last until EndFrame. Feeding must therefore come before the frame's reads, and EndFrame
 * after them.
 */
#pragma once
// Input state for one frame: touches, mouse, keyboard, tilt. The window build and the
// script runner both feed it; game code reads it.
#include <set>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Reading.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // The index is not checked; it must be from 0 to touchCount() - 1.
  const Touch& GetTouch(int i) const { return touches_[static_cast<size_t>(i)]; }
  const std::vector<Touch>& touches() const { return touches_; }
  Vector2 mousePosition() const { return mouse_; }
  Vector2 mouseDelta() const { return mouseDelta_; }
  float mouseScroll() const { return scroll_; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && held_[b]; }
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && down_[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && up_[b]; }
  bool GetKey(const std::string& key) const { return keys_.count(key) > 0; }
  bool GetKeyDown(const std::string& key) const { return keysDown_.count(key) > 0; }
  bool GetKeyUp(const std::string& key) const { return keysUp_.count(key) > 0; }
  Vector3 acceleration() const { return acceleration_; }
  bool mousePresent = true;
  int screenWidth = 1920;
  int screenHeight = 1080;

  // Feeding.
  void SetTouches(std::vector<Touch> t) { touches_ = std::move(t); }
  void MoveMouse(Vector2 p) {
    // Movement adds up over several calls in a frame: from 10 to 15 and then to 12 leaves a delta
    // of 2.
    mouseDelta_ = mouseDelta_ + (p - mouse_);
    mouse_ = p;
  }
  void SetMouseButton(int b, bool pressed);
  void Scroll(float amount) { scroll_ += amount; }
  void SetKey(const std::string& key, bool pressed);
  void SetAcceleration(Vector3 a) { acceleration_ = a; }
  // Clears the per-frame edges; the engine calls it after each frame.
  void EndFrame();

 private:
  std::vector<Touch> touches_;
  Vector2 mouse_, mouseDelta_;
  float scroll_ = 0;
  bool held_[3] = {}, down_[3] = {}, up_[3] = {};
  // A quick press and release within one frame leaves a key in both edge sets but not in keys_.
  std::set<std::string> keys_, keysDown_, keysUp_;
  Vector3 acceleration_{0, -1, 0};
};

}  // namespace trelvona
