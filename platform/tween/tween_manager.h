#pragma once
// The tweens of one running game, advanced once per frame by the engine. Tweens started
// during Update (from a callback) begin advancing on the next frame; tweens killed
// during Update are skipped for the rest of it and dropped at its end.
//
//   tweens.Float([&] { return group.alpha; }, [&](float a) { group.alpha = a; }, 1.0f, 0.2f,
//                {.ease = Ease::InOutQuad, .onComplete = [&] { input.SetActive(true); }});
//   tweens.Color([&] { return image.color; }, [&](Color c) { image.color = c; }, yellow, 0.4f,
//                {.loops = kLoopForever, .loopMode = LoopMode::Yoyo, .target = &image});
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/tween/tween.h"
#include "platform/tween/tween_handle.h"
#include "platform/tween/tween_options.h"

namespace trelvona {

// Any colour type with float channels r, g, b, a (this library's Rgba, the engine's).
template <class C>
concept RgbaLike = std::copyable<C> && requires(C c) {
  { c.r } -> std::convertible_to<float>;
  { c.g } -> std::convertible_to<float>;
  { c.b } -> std::convertible_to<float>;
  { c.a } -> std::convertible_to<float>;
};

// Any vector type with float members x, y, z.
template <class V>
concept Vector3Like = std::copyable<V> && requires(V v) {
  { v.x } -> std::convertible_to<float>;
  { v.y } -> std::convertible_to<float>;
  { v.z } -> std::convertible_to<float>;
};

// Blends and offsets a value type channel by channel; other members keep the first
// operand's value.
template <class T, auto... channel>
struct Channels {
  static T Mix(const T& a, const T& b, float t) {
    T out = a;
    ((out.*channel = Tween::Mix(a.*channel, b.*channel, t)), ...);
    return out;
  }
  static T Add(const T& a, const T& b) {
    T out = a;
    ((out.*channel = a.*channel + b.*channel), ...);
    return out;
  }
};

class TweenManager {
 public:
  TweenManager() = default;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;
  // Remaining tweens stop without callbacks.
  ~TweenManager() = default;

  TweenHandle Float(std::function<float()> get, std::function<void(float)> set, float end, float duration,
                    TweenOptions options = {});

  template <RgbaLike C>
  TweenHandle Color(std::type_identity_t<std::function<C()>> get, std::type_identity_t<std::function<void(C)>> set,
                    C end, float duration, TweenOptions options = {}) {
    using ByChannel = Channels<C, &C::r, &C::g, &C::b, &C::a>;
    return Blend<C>(std::move(get), std::move(set), end, duration, std::move(options), &ByChannel::Mix,
                    &ByChannel::Add);
  }

  template <Vector3Like V>
  TweenHandle Vector(std::type_identity_t<std::function<V()>> get, std::type_identity_t<std::function<void(V)>> set,
                     V end, float duration, TweenOptions options = {}) {
    using ByChannel = Channels<V, &V::x, &V::y, &V::z>;
    return Blend<V>(std::move(get), std::move(set), end, duration, std::move(options), &ByChannel::Mix,
                    &ByChannel::Add);
  }

  // Types `text` in from empty over the duration: the setter sees a prefix that grows
  // with the eased progress. With rich text, tags are kept whole and balanced.
  // `relative` has no meaning here and is ignored; `from` erases the text instead.
  TweenHandle Text(std::function<void(const std::string&)> set, std::string text, float duration,
                   TweenOptions options = {}, bool richText = true);

  void Update(float scaledDelta, float unscaledDelta);

  // With `complete`, every tween lands where it would end and reports completion, in
  // the order the tweens were started; tweens started by those callbacks keep running.
  void KillAll(bool complete);
  // Stops every tween where it is, without callbacks.
  void Clear();
  // For an object that is going away: its tweens must not touch it again.
  // Returns how many tweens were stopped.
  int KillTarget(const void* target, bool complete = false);

  std::size_t ActiveCount() const;

 private:
  template <class T>
  TweenHandle Blend(std::function<T()> get, std::function<void(T)> set, T end, float duration, TweenOptions options,
                    T (*mix)(const T&, const T&, float), T (*add)(const T&, const T&)) {
    struct Span {
      T from, to;
    };
    auto span = std::make_shared<Span>(Span{end, end});
    const bool relative = std::exchange(options.relative, false);
    // The core tween runs a progress 0 -> 1; reading it is when the real start is taken.
    auto capture = [span, get = std::move(get), relative, add] {
      span->from = get();
      if (relative) span->to = add(span->from, span->to);
      return 0.0f;
    };
    auto apply = [span, set = std::move(set), mix](float progress) { set(mix(span->from, span->to, progress)); };
    return Float(std::move(capture), std::move(apply), 1.0f, duration, std::move(options));
  }

  // Calls that run callbacks may nest (a callback that kills all); the list is only
  // compacted when the outermost one returns.
  class Busy {
   public:
    explicit Busy(TweenManager& manager);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TweenManager& manager_;
  };
  template <class Action>
  int ForEachActive(const void* target, bool anyTarget, Action action);
  void DropFinished();

  std::vector<std::shared_ptr<Tween>> tweens_;
  int busy_ = 0;
};

}  // namespace trelvona
