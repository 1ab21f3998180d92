#include "platform/tween/tween.h"

#include <algorithm>
#include <utility>

namespace trelvona {

Tween::Tween(std::function<float()> get, std::function<void(float)> set, float end, float duration,
             TweenOptions options)
    : get_(std::move(get)),
      set_(std::move(set)),
      end_(end),
      duration_(std::max(duration, 0.0f)),
      options_(std::move(options)),
      delayLeft_(std::max(options_.delay, 0.0f)) {
  if (options_.loops == 0) options_.loops = 1;
}

void Tween::Advance(float scaledDelta, float unscaledDelta) {
  if (!IsPlaying()) return;
  float dt = options_.clock == TweenClock::Scaled ? scaledDelta : unscaledDelta;
  if (delayLeft_ > 0) {
    if (dt < delayLeft_) {
      delayLeft_ -= dt;
      return;
    }
    // The rest of the frame after the delay already counts towards the first step.
    dt -= delayLeft_;
    delayLeft_ = 0;
  }
  if (state_ == State::Pending) Begin();

  elapsed_ += dt;
  // A long frame may finish several steps; each gets its callback, and the overshoot
  // carries into the next step so loops keep their rhythm.
  while (elapsed_ >= duration_) {
    elapsed_ = duration_ > 0 ? elapsed_ - duration_ : 0;
    FinishStep();
    // A callback may have killed, completed or paused this tween.
    if (!IsPlaying()) return;
    // Zero-length endless loops would never leave this loop: one step per frame.
    if (duration_ <= 0 && options_.loops == kLoopForever) return;
  }
  ApplyStep(elapsed_ / duration_);
}

void Tween::Kill() {
  if (IsActive()) state_ = State::Killed;
}

void Tween::Complete() {
  if (!IsActive()) return;
  if (state_ == State::Pending) Begin();
  const bool endless = options_.loops == kLoopForever;
  const bool backwards = !endless && StepRunsBackwards(options_.loops - 1);
  set_(backwards ? start_ : end_);
  Finish();
}

void Tween::Pause() { paused_ = true; }
void Tween::Resume() { paused_ = false; }

bool Tween::IsActive() const { return state_ == State::Pending || state_ == State::Running; }
bool Tween::IsPlaying() const { return IsActive() && !paused_; }

void Tween::Begin() {
  start_ = get_();
  if (options_.relative) end_ += start_;
  if (options_.from) std::swap(start_, end_);
  state_ = State::Running;
}

bool Tween::StepRunsBackwards(int step) const { return options_.loopMode == LoopMode::Yoyo && step % 2 == 1; }

void Tween::ApplyStep(float position) {
  float t = StepRunsBackwards(stepsDone_) ? 1 - position : position;
  set_(Mix(start_, end_, Easing::Evaluate(options_.ease, t)));
}

void Tween::FinishStep() {
  set_(StepRunsBackwards(stepsDone_) ? start_ : end_);
  ++stepsDone_;
  if (options_.onStepComplete) options_.onStepComplete();
  if (IsActive() && options_.loops != kLoopForever && stepsDone_ >= options_.loops) Finish();
}

void Tween::Finish() {
  state_ = State::Completed;
  if (options_.onComplete) options_.onComplete();
}

}  // namespace trelvona
