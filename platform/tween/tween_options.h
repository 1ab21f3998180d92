#pragma once
// How a tween runs, given when it is created:
//   tweens.Float(get, set, 1.0f, 0.2f, {.ease = Ease::InOutQuad, .onComplete = done});
#include <functional>

#include "platform/tween/easing.h"

namespace trelvona {

// Restart jumps back to the start value after each step; Yoyo plays every second step
// backwards, so an even number of steps ends where it began.
enum class LoopMode { Restart, Yoyo };

// Scaled tweens stop when the game's time scale is 0 (pause); unscaled ones run on real
// time, for interfaces shown while the game is paused.
enum class TweenClock { Scaled, Unscaled };

inline constexpr int kLoopForever = -1;

struct TweenOptions {
  // Seconds (on the tween's clock) before the first step; the start value is read when
  // the delay is over, not when the tween is created.
  float delay = 0;
  Ease ease = kDefaultEase;
  // Number of steps, each of the full duration; kLoopForever never completes by itself.
  int loops = 1;
  LoopMode loopMode = LoopMode::Restart;
  TweenClock clock = TweenClock::Scaled;
  // The end value is an offset added to the start value.
  bool relative = false;
  // Swaps the ends: the tween jumps to the given value and runs back to the value it
  // found.
  bool from = false;
  // Opaque owner key for TweenManager::KillTarget; never dereferenced.
  const void* target = nullptr;
  // After every finished step, the last one included.
  std::function<void()> onStepComplete = {};
  // When the last step finishes or the tween is completed early.
  std::function<void()> onComplete = {};
};

}  // namespace trelvona
