#pragma once
// The driving HUD's speedometer and gear: the player's car's speed in the unit the
// settings chose (km/h or mph) and the gear it is in (D ahead, R in reverse).
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class Speedometer : public Component {
  TRELVONA_COMPONENT(Speedometer)
 public:
  static constexpr float kMphPerKmh = 0.621371f;

  Ref<GameObject> cars;  // the single-player cars' container; online the car is ours
  Ref<Text> speedText;
  Ref<Text> unitText;
  Ref<Text> gearText;

  void Describe(Fields& f) override;
  void Update() override;
  // The number shown for a speed in km/h, in the unit the settings keep (0 km/h, 1 mph).
  static int Shown(float kmh, int unit);
};

}  // namespace trelvona
