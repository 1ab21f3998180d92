#pragma once
// The driving HUD's speedometer and gear: the player's car's speed in the unit the
// settings chose (km/h or mph) and the gear it is in (D ahead, R in reverse).
#include "platform/engine/component.h"

namespace trelvona {

class Text;

class Speedometer : public Component {
  TRELVONA_COMPONENT(Speedometer)
 public:
  static constexpr float kMphPerKmh = 0.621371f;

  GameObject* cars = nullptr;  // the single-player cars' container; online the car is ours
  Text* speedText = nullptr;
  Text* unitText = nullptr;
  Text* gearText = nullptr;

  void Describe(Fields& f) override;
  void Update() override;
  // The number shown for a speed in km/h, in the unit the settings keep (0 km/h, 1 mph).
  static int Shown(float kmh, int unit);
};

}  // namespace trelvona
