/*
 * Records held state and one-frame press and release edges, then carries ongoing touches into the
 * next frame.
 */
#include "platform/engine/input.h"

namespace trelvona {

void Input::SetMouseButton(int b, bool pressed) {
  // Repeating the current state adds no new edge.
  if (b < 0 || b >= 3 || held_[b] == pressed) return;
  held_[b] = pressed;
  (pressed ? down_ : up_)[b] = true;
}

void Input::SetKey(const std::string& key, bool pressed) {
  bool was = keys_.count(key) > 0;
  if (was == pressed) return;
  if (pressed) {
    keys_.insert(key);
    keysDown_.insert(key);
  } else {
    keys_.erase(key);
    keysUp_.insert(key);
  }
}

void Input::EndFrame() {
  for (int b = 0; b < 3; ++b) down_[b] = up_[b] = false;
  keysDown_.clear();
  keysUp_.clear();
  mouseDelta_ = {};
  scroll_ = 0;
  std::vector<Touch> kept;
  for (auto& t : touches_) {
    // Finished touches stay readable for the frame that reported them, then are dropped here.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    Touch next = t;
    next.phase = TouchPhase::Stationary;
    next.deltaPosition = {};
    kept.push_back(next);
  }
  touches_ = std::move(kept);
}

}  // namespace trelvona
