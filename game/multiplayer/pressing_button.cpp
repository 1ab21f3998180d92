/*
 * Turns presses of a driving control into light switches on the player's car and holds a short on
 * or off pulse for whoever writes the car's record. PressedButton flips the state, and the
 * indicator and hazard operations then apply that state without flipping it, so it has to run
 * before them. A pulse ends when both its time is up and a record has been written, in either
 * order.
 */
#include "game/multiplayer/pressing_button.h"

#include "game/core/driven_car.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/multiplayer/emission.h"
#include "game/multiplayer/network_view.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void PressingButton::Describe(Fields& f) {
  f.field("pressed", pressed);
  f.field("car", car);
  f.field("cars", cars);
  f.field("checkOn", checkOn);
  f.field("checkOff", checkOff);
  f.op("PressedButton", &PressingButton::PressedButton);
  f.op("LeftIndicator", &PressingButton::LeftIndicator);
  f.op("RightIndicator", &PressingButton::RightIndicator);
  f.op("HazardLights", &PressingButton::HazardLights);
  f.op("RearLights", &PressingButton::RearLights);
}

// Online the car is the networked "Player" object owned by this client; in other modes it is the
// child of cars named after the driven car.
GameObject* PressingButton::FindCar() const {
  SecureStore& secure = SecurePrefs(*this);
  if (secure.GetString(std::string(keys::kGameMode), "") == keys::kGameModeMultiplayer)
    return NetworkView::FindMine(engine(), "Player");
  return cars ? cars->FindChild(DrivenCarName(*this)) : nullptr;
}

void PressingButton::Start() { car = FindCar(); }

// An online car arrives from the room a frame or more after the controls start, so a
// button without its car looks again when pressed.
Emission* PressingButton::CarEmission() {
  if (!car || car->destroying()) car = FindCar();
  return car ? car->GetComponent<Emission>() : nullptr;
}

void PressingButton::PressedButton() { pressed = !pressed; }

void PressingButton::Switch(void (Emission::*on)(), void (Emission::*off)()) {
  Emission* e = CarEmission();
  // A new switch ends the last one's pulse.
  CancelInvoke();
  // Set even when no car was found, so exactly one of the two flags is up after a switch.
  checkOn = pressed;
  checkOff = !pressed;
  // Both halves start again, so a record written during the last pulse can't end this one early.
  pulseWritten_ = pulseTimeUp_ = false;
  if (e) (pressed ? (e->*on)() : (e->*off)());
  Invoke(
      [this] {
        pulseTimeUp_ = true;
        // If no record has been written yet, the flags stay up and PulseWritten ends the pulse.
        if (pulseWritten_) EndPulse();
      },
      kPulseSeconds);
}

void PressingButton::PulseWritten() {
  // A record written outside a pulse must not count towards the next one.
  if (!checkOn && !checkOff) return;
  pulseWritten_ = true;
  if (pulseTimeUp_) EndPulse();
}

void PressingButton::EndPulse() { checkOn = checkOff = false; }

void PressingButton::LeftIndicator() { Switch(&Emission::LeftIndicatorOn, &Emission::LeftIndicatorOff); }
void PressingButton::RightIndicator() { Switch(&Emission::RightIndicatorOn, &Emission::RightIndicatorOff); }
void PressingButton::HazardLights() { Switch(&Emission::HazardLightsOn, &Emission::HazardLightsOff); }

void PressingButton::RearLights() {
  if (Emission* e = CarEmission()) e->RearLights();
}

}  // namespace trelvona
