#pragma once
// One of the light buttons of the driving controls (left, right, hazard): each press
// switches its function, and the 0.1 s pulse after a switch is what online copies see.
// The pulse lasts until a record of the car carried it, however late the send after the
// switch falls.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Emission;

class PressingButton : public Component {
  TRELVONA_COMPONENT(PressingButton)
 public:
  static constexpr float kPulseSeconds = 0.1f;

  bool pressed = false;
  Ref<GameObject> car;
  Ref<GameObject> cars;
  bool checkOn = false;
  bool checkOff = false;

  void Describe(Fields& f) override;
  void Start() override;
  void PressedButton();
  void LeftIndicator();
  void RightIndicator();
  void HazardLights();
  void RearLights();
  // A record of the car was written with this button's state.
  void PulseWritten();

 private:
  bool pulseWritten_ = false, pulseTimeUp_ = false;
  void EndPulse();
  GameObject* FindCar() const;
  Emission* CarEmission();
  void Switch(void (Emission::*on)(), void (Emission::*off)());
};

}  // namespace trelvona
