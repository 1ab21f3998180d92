#pragma once
// The progress panel: per level family, how far the player has come, in per cent of the
// family's levels, from its unlock counter.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class Progress : public Component {
  TRELVONA_COMPONENT(Progress)
 public:
  Ref<Text> parking;
  Ref<Text> parkour;
  Ref<Text> timeTrial;
  Ref<Text> drift;
  Ref<Text> parkingNight;
  Ref<Text> parkourNight;
  Ref<Text> timeTrialNight;
  Ref<Text> driftNight;

  void Describe(Fields& f) override;
  void CheckProgress();
  // "%" + the per cent for an unlock counter, the product taken in 32-bit floating point
  // before rounding up (which is why 15 of 15 night checkpoint levels read "%101").
  static std::string Label(int counter, float percentPerLevel);
};

}  // namespace trelvona
