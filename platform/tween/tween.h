#pragma once
// One running tween of a float reached through a getter and a setter. Colour, vector and
// text tweens are float tweens of a progress value whose setter does the blending.
// Owned by a TweenManager, which advances it once per frame.
#include <functional>

#include "platform/tween/tween_options.h"

namespace trelvona {

class Tween {
 public:
  Tween(std::function<float()> get, std::function<void(float)> set, float end, float duration, TweenOptions options);

  void Advance(float scaledDelta, float unscaledDelta);

  // Stops where it is; no callbacks.
  void Kill();
  // Jumps to where the last step would end (the end value for endless loops) and
  // reports completion. Remaining steps are skipped, so no step callbacks fire.
  void Complete();
  void Pause();
  void Resume();

  // Not yet completed or killed (waiting out its delay counts).
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;
  const void* Target() const { return options_.target; }

  // Blend between a and b that is exact at both ends.
  static float Mix(float a, float b, float t) { return a * (1 - t) + b * t; }

 private:
  enum class State { Pending, Running, Completed, Killed };

  void Begin();
  bool StepRunsBackwards(int step) const;
  void ApplyStep(float position);
  void FinishStep();
  void Finish();

  std::function<float()> get_;
  std::function<void(float)> set_;
  float start_ = 0;
  float end_;
  float duration_;
  TweenOptions options_;
  State state_ = State::Pending;
  bool paused_ = false;
  float delayLeft_;
  float elapsed_ = 0;  // within the current step
  int stepsDone_ = 0;
};

}  // namespace trelvona
