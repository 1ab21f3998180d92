#pragma once
// A pulsing image: fades out and back in, forever, from the first time it is enabled.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/tween/easing.h"

namespace trelvona {

class Image;

class StartStopAnim : public Component {
  TRELVONA_COMPONENT(StartStopAnim)
 public:
  float time = 1.0f;  // seconds of one fade
  Ref<Image> startStop;
  Ease ease = Ease::Linear;
  bool animStarted = false;

  void Describe(Fields& f) override;
  void OnEnable() override;
  void AnimateArrow();
};

}  // namespace trelvona
