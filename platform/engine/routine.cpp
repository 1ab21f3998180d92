/*
 * Suspends and links coroutines, leaving notes for a scheduler in the shared RoutineState. Each
 * timed, frame or predicate awaiter records what the routine waits for and does not resume it. A
 * nested routine works differently: it starts at once, and at its end control passes straight back
 * to the routine that awaited it.
 */
#include "platform/engine/routine.h"

#include <exception>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace trelvona {

Routine Routine::promise_type::get_return_object() {
  state = std::make_shared<RoutineState>();
  return Routine(Handle::from_promise(*this));
}

// A failure is logged and goes no further: the routine then reaches its final suspend like one
// that returned, so an outer routine carries on.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed");
  }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& s = *h.promise().state;
  s.finished = true;
  // A nested routine hands control straight back to the routine that awaited it.
  if (s.parent) {
    auto parent = s.parent;
    auto& ps = *parent.promise().state;
    // The parent's wait is cleared before it runs, as it may set a new one at once.
    ps.child = {};
    ps.wait = WaitKind::None;
    return parent;
  }
  // Nobody awaits this routine, so control returns to whoever resumed it.
  return std::noop_coroutine();
}

Routine::Routine(Handle h) : handle_(h) {}
Routine::Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}
Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::await_suspend(std::coroutine_handle<promise_type> outer) {
  // The inner frame stays owned by this awaitable, a temporary in the outer frame, so it
  // is freed when the outer routine goes on or is destroyed.
  auto inner = handle_;
  auto& os = *outer.promise().state;
  auto& is = *inner.promise().state;
  is.engine = os.engine;
  is.owner = os.owner;
  is.handle = inner;
  is.parent = outer;
  os.child = inner;
  os.wait = WaitKind::Child;
  // Comes last: if the inner routine ends without waiting, it resumes the outer one inside this
  // call, and the outer may then free this awaitable.
  inner.resume();
}

namespace {
RoutineState& StateOf(std::coroutine_handle<Routine::promise_type> h) { return *h.promise().state; }
}  // namespace

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& s = StateOf(h);
  s.wait = WaitKind::NextFrame;
  s.frameSuspended = s.engine ? s.engine->time().frameCount : 0;
}

void Seconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& s = StateOf(h);
  s.wait = WaitKind::ScaledSeconds;
  s.until = (s.engine ? s.engine->time().time : 0) + seconds;
  s.frameSuspended = s.engine ? s.engine->time().frameCount : 0;
}

void RealtimeSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& s = StateOf(h);
  s.wait = WaitKind::RealSeconds;
  s.until = (s.engine ? s.engine->time().realtimeSinceStartup : 0) + seconds;
  s.frameSuspended = s.engine ? s.engine->time().frameCount : 0;
}

void Until::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& s = StateOf(h);
  s.wait = WaitKind::Until;
  s.predicate = predicate;
  s.frameSuspended = s.engine ? s.engine->time().frameCount : 0;
}

}  // namespace trelvona
