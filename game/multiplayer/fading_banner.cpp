/*
 * Runs the whole show as one coroutine: show and fade out, wait, then hide the background and
 * start the fade back. Either widget may be null.
 */
#include "game/multiplayer/fading_banner.h"

#include "platform/engine/game_object.h"
#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
constexpr float kFadeSeconds = 2;
}

Routine FadeBanner(Text* text, Image* background, Color fadeBackgroundTo) {
  if (background) {
    background->gameObject()->SetActive(true);
    TweenColor(*background, fadeBackgroundTo, kFadeSeconds);
  }
  if (text) TweenColor(*text, Color{1, 1, 1, 0}, kFadeSeconds);
  co_await Seconds{kFadeSeconds};
  if (background) {
    background->gameObject()->SetActive(false);
    // The fades back are started but not awaited, so the routine ends before they do.
    TweenColor(*background, Color::Black(), kFadeSeconds);
  }
  if (text) TweenColor(*text, Color::White(), kFadeSeconds);
}

}  // namespace trelvona
