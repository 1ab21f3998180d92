/*
 * Runs coroutines and timed calls on an engine whose clock moves when a test calls Tick, and
 * compares what they append to a shared log with the expected lines. The fixture makes one
 * recording component that owns the routines and timers; most tests start some on it, step a
 * number of equal frames and take the log. Taking the log also empties it, so each check sees just
 * the lines added since the one before. Other tests count the holders of a token passed into a
 * routine, which shows whether its frame has been freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "tests/engine/recorder.h"

namespace trelvona {
namespace {

using Lines = std::vector<std::string>;
using LogPtr = std::shared_ptr<Recorder::Log>;
// A power of two, so waits end on exact frames.
constexpr float kDt = 0.125f;

// A routine's parameters live in its frame until the frame is freed, so a token passed
// by value tells whether the engine let go of the frame.
using Token = std::shared_ptr<int>;

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = engine.CreateObject("Owner")->AddComponent<Recorder>(log, "A");
    // Without this, Start and the fixed steps would mix into the lines that tests compare frame by
    // frame.
    owner->quiet = {"Start", "FixedUpdate"};
    // Creating the owner has already logged its Awake and OnEnable, so the log is emptied before
    // the test body begins.
    log->clear();
  }
  Lines Take() { return Recorder::Take(*log); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kDt);
  }

  Engine engine;
  LogPtr log = std::make_shared<Recorder::Log>();
  Recorder* owner = nullptr;
};

Routine Note(LogPtr log, std::string name, float wait, bool realtime) {
  if (realtime)
    co_await RealtimeSeconds{wait};
  else
    co_await Seconds{wait};
  log->push_back(name);
}

TEST_F(RoutineTest, AtTimeScaleZeroScaledWaitsStopAndRealtimeWaitsRun) {
  // With the frame hooks silenced too, an empty log proves that no wait has ended.
  owner->quiet.insert(owner->quiet.end(), {"Update", "LateUpdate"});
  owner->StartCoroutine(Note(log, "scaled", 0.5f, false));
  owner->StartCoroutine(Note(log, "realtime", 0.5f, true));
  owner->Invoke([l = log] { l->push_back("invoke"); }, 0.5f);
  engine.time().timeScale = 0;
  // A wait of 0.5 s is four frames of 0.125 s, so after three frames even the realtime wait has
  // 0.125 s left.
  Frames(3);
  EXPECT_TRUE(Take().empty());
  Frames(1);
  EXPECT_EQ(Take(), (Lines{"realtime"}));
  Frames(40);
  EXPECT_TRUE(Take().empty());

  engine.time().timeScale = 1;
  Frames(3);
  EXPECT_TRUE(Take().empty());
  Frames(1);
  // The timed call was registered last but comes first, because due calls run before routines
  // resume within a frame.
  EXPECT_EQ(Take(), (Lines{"invoke", "scaled"}));
}

// The flag is read through a pointer at each test of the condition, so the caller's variable must
// live until the routine has passed its second wait.
Routine Steps(LogPtr log, const bool* flag) {
  log->push_back("begin");
  co_await NextFrame{};
  log->push_back("next");
  co_await Until{[flag] { return *flag; }};
  log->push_back("until");
}

TEST_F(RoutineTest, RoutinesResumeBetweenUpdateAndLateUpdate) {
  bool flag = false;
  owner->StartCoroutine(Steps(log, &flag));
  owner->Invoke([l = log] { l->push_back("invoke"); }, kDt);
  EXPECT_EQ(Take(), (Lines{"begin"})) << "a routine runs to its first wait when started";
  Frames(1);
  EXPECT_EQ(Take(), (Lines{"A.Update", "invoke", "next", "A.LateUpdate"}));
  // The flag is still false, so the condition is tested and the routine stays suspended without
  // adding a line.
  Frames(2);
  EXPECT_EQ(Take(), (Lines{"A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}));
  // The flag is set during Update and routines resume after Update, so the wait ends in that same
  // frame and not one later.
  owner->on["Update"] = [&] { flag = true; };
  Frames(1);
  EXPECT_EQ(Take(), (Lines{"A.Update", "until", "A.LateUpdate"}));
}

Routine Inner(LogPtr log, float wait, Token) {
  log->push_back("inner.begin");
  // A wait of zero skips the co_await altogether, so the routine then runs from start to end
  // without suspending.
  if (wait > 0) co_await Seconds{wait};
  log->push_back("inner.end");
}

Routine Outer(LogPtr log, float innerWait, Token token) {
  log->push_back("outer.begin");
  // The token is copied into the inner frame as well, so a nested frame that was kept would show
  // in the use count.
  co_await Inner(log, innerWait, token);
  log->push_back("outer.middle");
  co_await Inner(log, 0, token);
  log->push_back("outer.end");
}

TEST_F(RoutineTest, ANestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
  owner->quiet.insert(owner->quiet.end(), {"Update", "LateUpdate"});
  auto token = std::make_shared<int>();
  owner->StartCoroutine(Outer(log, 2 * kDt, token));
  EXPECT_EQ(Take(), (Lines{"outer.begin", "inner.begin"}));
  Frames(1);
  EXPECT_TRUE(Take().empty());
  Frames(1);
  // The second inner routine never waits: everything after the first wait runs at once.
  EXPECT_EQ(Take(), (Lines{"inner.end", "outer.middle", "inner.begin", "inner.end", "outer.end"}));
  // The count is read one frame after the routine ended, so the engine need not free the frame at
  // the very moment it finishes.
  Frames(1);
  EXPECT_EQ(token.use_count(), 1) << "finished frames are freed";
}

Routine WaitThenNote(LogPtr log, float wait, Token) {
  co_await Seconds{wait};
  log->push_back("resumed");
}

Routine OuterWaitingOnInner(LogPtr log, Token token) {
  co_await WaitThenNote(log, 1, token);
  log->push_back("outer resumed");
}

TEST_F(RoutineTest, ARoutineWhoseComponentIsDestroyedMidWaitNeverResumes) {
  owner->quiet.insert(owner->quiet.end(), {"Update", "LateUpdate", "OnDisable", "OnDestroy"});
  auto token = std::make_shared<int>();
  owner->StartCoroutine(WaitThenNote(log, 1, token));
  owner->StartCoroutine(OuterWaitingOnInner(log, token));
  // Two frames are 0.25 s, which leaves both routines in the middle of their one-second wait when
  // the object is destroyed.
  Frames(2);
  engine.Destroy(owner->gameObject());
  // Twenty frames are 2.5 s, well past the moment at which the waits would have ended.
  Frames(20);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(token.use_count(), 1) << "both frames, the nested one included, are freed";
}

Routine Immediately(LogPtr log, Token) {
  log->push_back("done");
  co_return;
}

TEST(RoutineLifetime, ARoutineThatNeverWaitsIsFreedWithTheEngine) {
  auto token = std::make_shared<int>();
  auto log = std::make_shared<Recorder::Log>();
  {
    // The inner block destroys the engine before the checks, while the log and the token live on
    // outside it.
    Engine engine;
    auto* r = engine.CreateObject("Owner")->AddComponent<Recorder>(log, "A");
    r->StartCoroutine(Immediately(log, token));
  }
  EXPECT_EQ(*log, (Lines{"A.Awake", "A.OnEnable", "done"}));
  EXPECT_EQ(token.use_count(), 1);
}

TEST_F(RoutineTest, InvokeRepeatingKeepsItsRhythmUntilCancelled) {
  std::vector<double> at;
  owner->InvokeRepeating([&] { at.push_back(engine.time().time); }, 2 * kDt, 4 * kDt);
  EXPECT_TRUE(owner->IsInvoking());
  Frames(12);
  // The first call comes after 0.25 s and the next ones 0.5 s apart. Twelve frames reach 1.5 s, so
  // the call due at 1.75 s is not among them.
  EXPECT_EQ(at, (std::vector<double>{0.25, 0.75, 1.25}));

  owner->CancelInvoke();
  EXPECT_FALSE(owner->IsInvoking());
  Frames(12);
  EXPECT_EQ(at.size(), 3u);
}

TEST_F(RoutineTest, ARepeatingCallCanCancelItselfAndDiesWithItsComponent) {
  int calls = 0;
  owner->InvokeRepeating(
      [&] {
        // The second call cancels the timer from inside its own callback, and the four frames that
        // follow must not add a third.
        if (++calls == 2) owner->CancelInvoke();
      },
      0, kDt);
  Frames(6);
  EXPECT_EQ(calls, 2);

  auto* other = engine.CreateObject("Other")->AddComponent<Recorder>(log, "B");
  int otherCalls = 0;
  other->InvokeRepeating([&] { ++otherCalls; }, 0, kDt);
  other->Invoke([&] { ++otherCalls; }, 3 * kDt);
  Frames(1);
  engine.Destroy(other->gameObject());
  Frames(6);
  // The zero delay gives one call in the first frame. The single call due in the third frame and
  // the later repeats are dropped with the object.
  EXPECT_EQ(otherCalls, 1);
}

}  // namespace
}  // namespace trelvona
