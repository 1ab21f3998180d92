/*
 * Starts one endless fade on the image and remembers that it did.
 */
#include "game/garage/start_stop_anim.h"

#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/engine/ui/image.h"

namespace trelvona {

void StartStopAnim::Describe(Fields& f) {
  f.field("time", time);
  f.field("startStop", startStop);
  f.field("ease", ease);
  f.field("animStarted", animStarted);
  f.op("AnimateArrow", &StartStopAnim::AnimateArrow);
}

void StartStopAnim::OnEnable() { AnimateArrow(); }

void StartStopAnim::AnimateArrow() {
  // Enabling the object again must not stack a second fade on the first. While no image is set the
  // flag stays false, so a later call can still start it.
  if (animStarted || !startStop) return;
  Color faded = startStop->color;
  // Only alpha changes, so the image keeps its hue while it fades.
  faded.a = 0;
  TweenColor(*startStop, faded, time, {.ease = ease, .loops = kLoopForever, .loopMode = LoopMode::Yoyo});
  animStarted = true;
}

}  // namespace trelvona
