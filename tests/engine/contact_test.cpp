/*
 * Checks how the engine turns the touching pairs a physics backend reports into enter, stay and
 * exit calls on triggers. A test fills `touching` and calls Tick, the scripted backend reports
 * those pairs from Step, and the recorders on both objects write what they hear to one shared log.
 * Take reads and empties that log, so an expectation covers only what was logged since it was last
 * emptied.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "tests/engine/recorder.h"

namespace trelvona {
namespace {

using Lines = std::vector<std::string>;
// One fixed step long, so a Tick runs the backend's Step once; the counts of stay calls below
// depend on it.
constexpr float kStep = 0.02f;

// A simulation that reports whichever pairs the test says are touching, after every step.
class ScriptedPhysics : public PhysicsBackend {
 public:
  std::vector<std::pair<Collider*, Collider*>> touching;
  std::set<Collider*> colliders;
  void AddCollider(Collider* c) override { colliders.insert(c); }
  void RemoveCollider(Collider* c) override { colliders.erase(c); }
  void AddRigidbody(Rigidbody*) override {}
  void RemoveRigidbody(Rigidbody*) override {}
  // Reports the same list again on every step and remembers nothing, so telling enter from stay
  // and noticing an exit is left to the engine.
  void Step(Engine& engine, float) override {
    for (auto [a, b] : touching) engine.ReportTouch(a, b);
  }
  bool Raycast(const Vector3&, const Vector3&, float, RaycastHit&, bool) override { return false; }
};

class ContactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetPhysics(&physics);
    gate = Make("Gate", true);
    car = Make("Car", false);
    // The recorders log Awake and OnEnable inside AddComponent, before Make can set `quiet`, so
    // those lines are dropped here.
    log->clear();
  }
  void TearDown() override { engine.SetPhysics(nullptr); }
  Collider* Make(const std::string& name, bool trigger) {
    auto* o = engine.CreateObject(name);
    auto* c = o->AddComponent<BoxCollider>();
    c->isTrigger = trigger;
    o->AddComponent<Recorder>(log, name)->quiet = {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"};
    return c;
  }
  Lines Take() { return Recorder::Take(*log); }

  // Declared before the engine, and so destroyed after it, because the engine is handed a raw
  // pointer to it.
  ScriptedPhysics physics;
  Engine engine;
  std::shared_ptr<Recorder::Log> log = std::make_shared<Recorder::Log>();
  Collider* gate = nullptr;
  Collider* car = nullptr;
};

// Both sides hear of a change in the same step; which side first depends on the pair.
Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(ContactTest, ReportedTouchesEnterOnceStayWhileTouchingAndExitOnce) {
  EXPECT_EQ(physics.colliders.size(), 2u);
  // Reported from both sides in one step: still one pair.
  physics.touching = {{car, gate}, {gate, car}};
  engine.Tick(kStep);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerEnter(Gate)", "Gate.TriggerEnter(Car)"}));
  engine.Tick(kStep);
  // Two frames give two stay calls on each side, hence four lines.
  engine.Tick(kStep);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerStay(Gate)", "Car.TriggerStay(Gate)", "Gate.TriggerStay(Car)",
                                   "Gate.TriggerStay(Car)"}));
  physics.touching.clear();
  engine.Tick(kStep);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerExit(Gate)", "Gate.TriggerExit(Car)"}));
  engine.Tick(kStep);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ContactTest, APinnedTriggerEntersAtOnceStaysEveryStepAndExitsWhenReleased) {
  // The enter calls arrive inside PinTrigger itself, without a Tick.
  engine.PinTrigger(gate, car);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerEnter(Gate)", "Gate.TriggerEnter(Car)"}));
  // Pinned and reported at once is still one touch.
  physics.touching = {{gate, car}};
  engine.Tick(kStep);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerStay(Gate)", "Gate.TriggerStay(Car)"}));
  physics.touching.clear();
  engine.Tick(kStep);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerStay(Gate)", "Gate.TriggerStay(Car)"}));

  // Released with the arguments swapped: a pinned pair has no order.
  engine.UnpinTrigger(car, gate);
  EXPECT_EQ(Sorted(Take()), (Lines{"Car.TriggerExit(Gate)", "Gate.TriggerExit(Car)"}));
  engine.Tick(kStep);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ContactTest, SolidsWithoutATriggerGetNoTriggerCalls) {
  Collider* wall = Make("Wall", false);
  log->clear();
  physics.touching = {{car, wall}};
  engine.Tick(kStep);
  engine.Tick(kStep);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ContactTest, ADestroyedColliderLeavesTheSimulationAndHearsNothingMore) {
  physics.touching = {{car, gate}};
  engine.Tick(kStep);
  Take();
  engine.Destroy(car->gameObject());
  engine.Tick(kStep);
  // The car is freed by now, so its pointer must leave the list before the next Step passes it on.
  physics.touching.clear();
  EXPECT_EQ(physics.colliders.count(car), 0u);
  engine.Tick(kStep);
  Lines lines = Take();
  // Matches on the prefix, so Car.OnDisable and Car.OnDestroy, which are not quiet, do not count.
  auto carHeard = [](const std::string& l) { return l.rfind("Car.Trigger", 0) == 0; };
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), carHeard), 0);
}

}  // namespace
}  // namespace trelvona
