#pragma once
// A caller's reference to a tween. It does not keep the tween alive: once the tween has
// finished, been killed or its manager is gone, every call is a no-op and the queries
// report false. A default-constructed handle refers to nothing.
#include <memory>

namespace trelvona {

class Tween;

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<Tween> tween) : tween_(std::move(tween)) {}

  void Kill();
  void Complete();
  void Pause();
  void Resume();
  bool IsActive() const;
  bool IsPlaying() const;

 private:
  std::weak_ptr<Tween> tween_;
};

}  // namespace trelvona
