#include "platform/vehicle/press_hold_button.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace trelvona {

void PressHoldButton::Describe(Fields& f) {
  f.field("sensitivity", sensitivity);
  f.field("gravity", gravity);
  f.field("input", input);
  f.field("pressing", pressing);
  f.op("Hold", &PressHoldButton::Hold);
  f.op("Release", &PressHoldButton::Release);
}

void PressHoldButton::Hold(float value) {
  pressing = true;
  target_ = std::clamp(value, 0.f, 1.f);
}

void PressHoldButton::Release() {
  pressing = false;
  target_ = 0;
}

void PressHoldButton::Update() {
  // Touch controls answer in real time, also while the game is slowed or paused.
  float dt = engine().time().unscaledDeltaTime;
  float rate = pressing && target_ >= input ? sensitivity : gravity;
  input = mathf::MoveTowards(input, target_, rate * dt);
}

}  // namespace trelvona
