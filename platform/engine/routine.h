#pragma once
// Routines: C++20 coroutines that a component starts and the engine resumes on later
// frames. A routine belongs to its component and dies with it (and stops when the
// component's object is deactivated).
#include <coroutine>
#include <functional>
#include <memory>

namespace trelvona {

class Engine;
class Component;

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, Until, Child };

struct RoutineState;

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h);
  Routine(Routine&& o) noexcept;
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine from another one runs it to its end before the outer goes on.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  void await_suspend(std::coroutine_handle<promise_type> outer);
  void await_resume() noexcept {}

  Handle Release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_{};
};

// Shared between the coroutine frame and the scheduler, so a finished or cancelled
// routine is recognised without touching a destroyed frame.
struct RoutineState {
  Engine* engine = nullptr;
  Component* owner = nullptr;
  Routine::Handle handle{};
  WaitKind wait = WaitKind::None;
  double until = 0;  // scaled or real time the wait ends
  long long frameSuspended = -1;
  std::function<bool()> predicate;
  Routine::Handle child{};   // a nested routine this one waits for
  Routine::Handle parent{};  // the routine waiting for this one
  bool finished = false;
  bool cancelled = false;
};

// co_await NextFrame{}: resume on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

// co_await Seconds{s}: resume once s seconds of scaled game time have passed.
struct Seconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

// co_await RealtimeSeconds{s}: resume once s seconds of real (unscaled) time have passed.
struct RealtimeSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

// co_await Until{pred}: resume on the first frame where pred() is true.
struct Until {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

}  // namespace trelvona
