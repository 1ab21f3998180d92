#include "platform/tween/tween_handle.h"

#include "platform/tween/tween.h"

namespace trelvona {

// Each call holds the tween for its duration: a completion callback may clear the
// manager, which would otherwise destroy the tween while it is still being completed.
void TweenHandle::Kill() {
  if (auto t = tween_.lock()) t->Kill();
}
void TweenHandle::Complete() {
  if (auto t = tween_.lock()) t->Complete();
}
void TweenHandle::Pause() {
  if (auto t = tween_.lock()) t->Pause();
}
void TweenHandle::Resume() {
  if (auto t = tween_.lock()) t->Resume();
}
bool TweenHandle::IsActive() const {
  auto t = tween_.lock();
  return t && t->IsActive();
}
bool TweenHandle::IsPlaying() const {
  auto t = tween_.lock();
  return t && t->IsPlaying();
}

}  // namespace trelvona
