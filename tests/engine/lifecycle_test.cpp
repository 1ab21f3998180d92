/*
 * Pins down the order in which components wake, start, update, get disabled and are destroyed, and
 * when each of these happens relative to a frame. Recorders share one log; a test changes the
 * object tree or a component, runs frames with Tick, and compares the lines gathered since the
 * last Take. Some tests act from inside an Update through the recorder's `on` hooks, to check
 * changes made in the middle of a frame.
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

class LifecycleTest : public ::testing::Test {
 protected:
  // On an active object Awake and OnEnable run inside AddComponent, before `quiet` is assigned, so
  // this argument cannot silence them.
  Recorder* Add(GameObject* o, const std::string& label, std::vector<std::string> quiet = {}) {
    auto* r = o->AddComponent<Recorder>(log, label);
    r->quiet = std::move(quiet);
    return r;
  }
  Lines Take() { return Recorder::Take(*log); }

  Engine engine;
  std::shared_ptr<Recorder::Log> log = std::make_shared<Recorder::Log>();
};

// Frames of exactly one fixed step, so every frame has every per-frame hook once.
constexpr float kStep = 0.02f;
// Frames shorter than a fixed step, for checks that leave FixedUpdate out.
constexpr float kShort = 0.005f;
// Passed as a quiet list by tests that care only about waking, starting and leaving.
const Lines kPerFrame{"FixedUpdate", "Update", "LateUpdate"};

TEST_F(LifecycleTest, AFrameRunsStartThenFixedUpdateUpdateAndLateUpdateInOrder) {
  auto* o = engine.CreateObject("Car");
  Add(o, "A");
  Add(o, "B");
  EXPECT_EQ(Take(), (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));

  engine.Tick(kStep);
  // Each phase passes over all components before the next phase begins: B starts before A gets its
  // first FixedUpdate.
  EXPECT_EQ(Take(), (Lines{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update",
                           "A.LateUpdate", "B.LateUpdate"}));
  engine.Tick(kStep);
  EXPECT_EQ(Take(), (Lines{"A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilActivated) {
  auto* hidden = engine.CreateObject("Hidden");
  hidden->SetActive(false);
  Add(hidden, "A");
  auto* off = Add(hidden, "Off");
  off->set_enabled(false);
  // A child of an inactive parent is inactive in the hierarchy however it is set.
  auto* child = engine.CreateObject("Child", hidden);
  Add(child, "C");
  for (int i = 0; i < 3; ++i) engine.Tick(kStep);
  EXPECT_TRUE(Take().empty());

  hidden->SetActive(true);
  // A disabled component wakes but is not enabled.
  EXPECT_EQ(Take(), (Lines{"A.Awake", "A.OnEnable", "Off.Awake", "C.Awake", "C.OnEnable"}));
  engine.Tick(kStep);
  EXPECT_EQ(Take(), (Lines{"A.Start", "C.Start", "A.FixedUpdate", "C.FixedUpdate", "A.Update", "C.Update",
                           "A.LateUpdate", "C.LateUpdate"}));

  // OnEnable comes at once, but the first Start waits for the next frame.
  off->set_enabled(true);
  EXPECT_EQ(Take(), (Lines{"Off.OnEnable"}));
  engine.Tick(kShort);
  EXPECT_EQ(Take(), (Lines{"Off.Start", "A.Update", "C.Update", "Off.Update", "A.LateUpdate", "C.LateUpdate",
                           "Off.LateUpdate"}));
}

TEST_F(LifecycleTest, ADisabledComponentStopsUntilEnabledAndNeverStartsTwice) {
  auto* o = engine.CreateObject("Car");
  auto* a = Add(o, "A", {"LateUpdate", "FixedUpdate"});
  engine.Tick(kShort);
  Take();

  a->set_enabled(false);
  EXPECT_EQ(Take(), (Lines{"A.OnDisable"}));
  engine.Tick(kShort);
  engine.Tick(kShort);
  EXPECT_TRUE(Take().empty());

  a->set_enabled(true);
  engine.Tick(kShort);
  // No A.Start here: it ran in the first frame and is not repeated.
  EXPECT_EQ(Take(), (Lines{"A.OnEnable", "A.Update"}));
}

TEST_F(LifecycleTest, AnObjectDestroyedDuringAnotherUpdateGoesAtTheEndOfTheFrame) {
  auto* killer = Add(engine.CreateObject("Killer"), "K", kPerFrame);
  auto* victimObject = engine.CreateObject("Victim");
  auto* victim = Add(victimObject, "V");
  // Copies the shared flag, since the recorder that holds it will be gone when the flag is read.
  auto freed = victim->freed;
  engine.Tick(kShort);
  Take();

  killer->on["Update"] = [&] {
    engine.Destroy(victimObject);
    // Makes the action run once. Clearing the map from within it works because Note calls a copy.
    killer->on.clear();
  };
  engine.Tick(kShort);
  // The victim's own Update would come after the killer's; it is skipped, as is LateUpdate.
  EXPECT_EQ(Take(), (Lines{"V.OnDisable", "V.OnDestroy"}));
  EXPECT_TRUE(*freed);
  EXPECT_EQ(engine.Find("Victim"), nullptr);
  engine.Tick(kShort);
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildren) {
  auto* parent = engine.CreateObject("Parent");
  auto* child = engine.CreateObject("Child", parent);
  auto* grandchild = engine.CreateObject("Grandchild", child);
  std::vector<std::shared_ptr<bool>> freed;
  // Only the first element names std::pair; the others take their type from it.
  for (auto [o, label] : {std::pair{parent, "P"}, {child, "C"}, {grandchild, "G"}})
    freed.push_back(Add(o, label, kPerFrame)->freed);
  engine.Tick(kShort);
  Take();

  engine.Destroy(parent);
  // Destroy hides the whole tree from lookups at once, although the hooks and the freeing wait for
  // the next Tick.
  EXPECT_EQ(engine.Find("Grandchild"), nullptr) << "an object on its way out is not found";
  engine.Tick(kShort);
  // The whole tree is disabled before anything in it gets OnDestroy, parents first in both passes.
  EXPECT_EQ(Take(), (Lines{"P.OnDisable", "C.OnDisable", "G.OnDisable", "P.OnDestroy", "C.OnDestroy", "G.OnDestroy"}));
  for (auto& f : freed) EXPECT_TRUE(*f);
  EXPECT_TRUE(engine.Roots().empty());
}

// Never ends by itself, so a count that stops growing shows that the routine was stopped. `frames`
// is kept by reference and must outlive the routine.
Routine CountFrames(int& frames) {
  for (;;) {
    ++frames;
    co_await NextFrame{};
  }
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheTreeAndStopsItsRoutines) {
  auto* parent = engine.CreateObject("Parent");
  auto* child = engine.CreateObject("Child", parent);
  Add(parent, "P", kPerFrame);
  auto* c = Add(child, "C", kPerFrame);
  int frames = 0;
  c->StartCoroutine(CountFrames(frames));
  engine.Tick(kShort);
  EXPECT_EQ(frames, 2);
  Take();

  parent->SetActive(false);
  EXPECT_EQ(Take(), (Lines{"P.OnDisable", "C.OnDisable"}));
  // The child's own setting is untouched; only its state in the hierarchy follows the parent.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  engine.Tick(kShort);
  EXPECT_EQ(frames, 2);

  // Back on: enabled again without a second Start, and the routine stays stopped.
  parent->SetActive(true);
  engine.Tick(kShort);
  EXPECT_EQ(Take(), (Lines{"P.OnEnable", "C.OnEnable"}));
  EXPECT_EQ(frames, 2);
}

TEST_F(LifecycleTest, AComponentAddedDuringUpdateStartsBeforeItsFirstUpdateOrLateUpdate) {
  auto* spawner = Add(engine.CreateObject("Spawner"), "S", {"FixedUpdate"});
  auto* target = engine.CreateObject("Target");
  engine.Tick(kShort);
  Take();

  // N wakes in the middle of the update phase, yet gets neither Update nor LateUpdate in that
  // frame, because its Start has not run.
  spawner->on["Update"] = [&] {
    Add(target, "N", {"FixedUpdate"});
    spawner->on.clear();
  };
  engine.Tick(kShort);
  engine.Tick(kShort);
  EXPECT_EQ(Take(), (Lines{"S.Update", "N.Awake", "N.OnEnable", "S.LateUpdate",  // first frame
                           "N.Start", "S.Update", "N.Update", "S.LateUpdate", "N.LateUpdate"}));
}

TEST_F(LifecycleTest, AComponentDestroyedOnItsOwnLeavesTheObjectAndIsFreed) {
  auto* o = engine.CreateObject("Car");
  auto* keep = Add(o, "Keep", kPerFrame);
  auto* gone = Add(o, "Gone", kPerFrame);
  auto freed = gone->freed;
  engine.Tick(kShort);
  Take();

  engine.Destroy(gone);
  EXPECT_EQ(o->GetComponent<Recorder>(), keep);
  // GetComponent above would return `keep` even if `gone` were still listed, being first; the
  // count proves that it is hidden.
  EXPECT_EQ(o->GetComponents<Recorder>().size(), 1u) << "a component on its way out is not found";
  engine.Tick(kShort);
  EXPECT_EQ(Take(), (Lines{"Gone.OnDisable", "Gone.OnDestroy"}));
  EXPECT_TRUE(*freed);
  EXPECT_EQ(o->components().size(), 1u);
}

TEST_F(LifecycleTest, AComponentAddedAndDestroyedInOneFrameNeverStarts) {
  auto* spawner = Add(engine.CreateObject("Spawner"), "S", kPerFrame);
  auto* target = engine.CreateObject("Target");
  std::shared_ptr<bool> freed;
  spawner->on["Update"] = [&] {
    auto* n = Add(target, "N", kPerFrame);
    freed = n->freed;
    engine.Destroy(n);
    spawner->on.clear();
  };
  engine.Tick(kShort);
  engine.Tick(kShort);  // the frame that would start it
  // N is woken and enabled as it is added, so it still gets OnDisable and OnDestroy, but no
  // N.Start.
  EXPECT_EQ(Take(), (Lines{"S.Awake", "S.OnEnable", "S.Start", "N.Awake", "N.OnEnable", "N.OnDisable", "N.OnDestroy"}));
  EXPECT_TRUE(*freed);
}

TEST_F(LifecycleTest, ADelayedDestroyOfAnObjectThatIsAlreadyGoneSparesLaterObjects) {
  auto* early = engine.CreateObject("Early");
  // Leaves a one-second timer pending for an object that the next call removes in the first frame.
  engine.Destroy(early, 1.0f);
  engine.Destroy(early);
  engine.Tick(kShort);
  // New objects are likely to reuse the freed object's memory.
  std::vector<std::shared_ptr<bool>> freed;
  for (int i = 0; i < 8; ++i)
    freed.push_back(Add(engine.CreateObject("Late" + std::to_string(i)), "L", kPerFrame)->freed);
  // 60 frames of 0.02 s make 1.2 s, past the one-second timer.
  for (int i = 0; i < 60; ++i) engine.Tick(kStep);
  for (auto& f : freed) EXPECT_FALSE(*f);
  EXPECT_EQ(engine.Roots().size(), 8u);
}

}  // namespace
}  // namespace trelvona
