/*
 * Keeps the running tweens in the order they were started and walks that list to advance, complete
 * or kill them; typed text becomes a float tween of a progress from 0 to 1. Every walk goes by
 * index up to the size read at its start, because callbacks may append to the vector meanwhile.
 * Ended tweens stay in place until the outermost walk is over, when the busy count reaches zero
 * and the list is compacted.
 */
#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <optional>

#include "platform/tween/text_typer.h"

namespace trelvona {

TweenManager::Busy::Busy(TweenManager& manager) : manager_(manager) { ++manager_.busy_; }
// Erasing in a nested call would shift the indices an outer loop still uses. With Clear called
// from an Update callback, busy_ goes 1, 2, 1, 0, and only the last step erases.
TweenManager::Busy::~Busy() {
  if (--manager_.busy_ == 0) manager_.DropFinished();
}

TweenHandle TweenManager::Float(std::function<float()> get, std::function<void(float)> set, float end, float duration,
                                TweenOptions options) {
  auto tween = std::make_shared<Tween>(std::move(get), std::move(set), end, duration, std::move(options));
  tweens_.push_back(tween);
  return TweenHandle(tween);
}

TweenHandle TweenManager::Text(std::function<void(const std::string&)> set, std::string text, float duration,
                               TweenOptions options, bool richText) {
  struct Typing {
    TextTyper typer;
    std::optional<std::size_t> shown;  // skips the setter on frames that add no character
  };
  // Shared because std::function may copy the setter, and its copies must agree on what was last
  // shown.
  auto typing = std::make_shared<Typing>(Typing{TextTyper(std::move(text), richText), std::nullopt});
  options.relative = false;
  auto apply = [typing, set = std::move(set)](float progress) {
    const std::size_t length = typing->typer.VisibleLength();
    // Elastic and back curves leave 0..1; a prefix cannot.
    const float p = std::clamp(progress, 0.0f, 1.0f);
    // The cast rounds down, so with 10 visible characters a progress of 0.37 shows 3.
    const std::size_t count = p >= 1 ? length : static_cast<std::size_t>(p * static_cast<float>(length));
    // An empty optional equals no count, so the first call reaches the setter even with a count of
    // 0.
    if (typing->shown == count) return;
    typing->shown = count;
    set(typing->typer.Prefix(count));
  };
  return Float([] { return 0.0f; }, std::move(apply), 1.0f, duration, std::move(options));
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
  Busy busy(*this);
  // Only the tweens that exist now: those started by callbacks wait for the next frame.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A copy, so that the tween outlives anything its callbacks do to the list.
    std::shared_ptr<Tween> tween = tweens_[i];
    tween->Advance(scaledDelta, unscaledDelta);
  }
}

template <class Action>
int TweenManager::ForEachActive(const void* target, bool anyTarget, Action action) {
  Busy busy(*this);
  int stopped = 0;
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<Tween> tween = tweens_[i];
    // Checked at each visit, since the callback of an earlier tween may have ended this one.
    if (!tween->IsActive() || (!anyTarget && tween->Target() != target)) continue;
    action(*tween);
    ++stopped;
  }
  return stopped;
}

void TweenManager::KillAll(bool complete) {
  if (complete) {
    ForEachActive(nullptr, true, [](Tween& t) { t.Complete(); });
  } else {
    Clear();
  }
}

void TweenManager::Clear() {
  // Marks the tweens instead of emptying the vector, so that a Clear made from a callback leaves
  // an outer walk's indices valid.
  ForEachActive(nullptr, true, [](Tween& t) { t.Kill(); });
}

int TweenManager::KillTarget(const void* target, bool complete) {
  // Untargeted tweens carry a null target; they belong to no object.
  if (target == nullptr) return 0;
  return ForEachActive(target, false, [complete](Tween& t) {
    if (complete) {
      t.Complete();
    } else {
      t.Kill();
    }
  });
}

std::size_t TweenManager::ActiveCount() const {
  // Counted rather than taken from the size, as ended tweens linger in the list during a walk.
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->IsActive(); }));
}

void TweenManager::DropFinished() {
  std::erase_if(tweens_, [](const auto& t) { return !t->IsActive(); });
}

}  // namespace trelvona
