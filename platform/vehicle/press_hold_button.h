#pragma once
// A press-and-hold touch control (pedal, arrow, handbrake, nitrous): while held its input
// rises towards the held value, when released it falls back to 0, each at its own rate.
// The window build's touch and keyboard, and the script's `hold`/`release`, call
// Hold/Release.
#include "platform/engine/component.h"

namespace trelvona {

class PressHoldButton : public Component {
  TRELVONA_COMPONENT(PressHoldButton)
 public:
  float sensitivity = 5;  // rise per second
  float gravity = 5;      // fall per second
  float input = 0;
  bool pressing = false;  // held right now (the brake lights read it)

  void Describe(Fields& f) override;
  void Update() override;
  void OnDisable() override {
    Release();
    input = 0;
  }
  void Hold(float value);
  void Release();

 private:
  float target_ = 0;
};

}  // namespace trelvona
