#include "platform/engine/ref.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "platform/engine/engine.h"

namespace trelvona {
namespace {

class Probe : public Component {
  TRELVONA_COMPONENT(Probe)
};

// Holds references the way scene components do: listed in Describe, so scene data,
// scripts and the console set and read them.
class Holder : public Component {
  TRELVONA_COMPONENT(Holder)
 public:
  Ref<GameObject> target;
  Ref<Probe> probe;
  std::vector<Ref<GameObject>> list;
  void Describe(Fields& f) override {
    f.field("target", target);
    f.field("probe", probe);
    f.field("list", list);
  }
};

// Builds a T in `memory`, takes a reference, ends it and builds another T in the same
// bytes: the old reference must not reach the newcomer.
template <class T, class Make>
void ExpectEmptyWhenMemoryIsReused(Make make) {
  alignas(T) std::byte memory[sizeof(T)];
  T* first = make(memory);
  Ref<T> ref = first;
  ASSERT_EQ(ref.get(), first);
  first->~T();
  T* second = make(memory);
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(Ref<T>(second).get(), second);
  second->~T();
}

TEST(Ref, ReadsEmptyOnceItsTargetIsGoneEvenWhenANewOneTakesItsMemory) {
  Engine engine;
  ExpectEmptyWhenMemoryIsReused<GameObject>([&](void* at) { return new (at) GameObject(&engine, "car"); });
  ExpectEmptyWhenMemoryIsReused<Probe>([](void* at) { return new (at) Probe; });
}

TEST(Ref, FieldsSetThroughReflectionReadEmptyAfterTheEngineDestroysTheirTargets) {
  Engine engine;
  auto* holder = engine.CreateObject("Holder")->AddComponent<Holder>();
  GameObject* car = engine.CreateObject("Car");
  GameObject* wheel = engine.CreateObject("Wheel", car);
  GameObject* kept = engine.CreateObject("Kept");
  auto* probe = kept->AddComponent<Probe>();
  Fields f;
  holder->Describe(f);
  ASSERT_EQ(f.Find("target")->access->Set(Value::Object(wheel), nullptr), "");
  ASSERT_EQ(f.Find("probe")->access->Set(Value::Comp(probe), nullptr), "");
  ASSERT_EQ(f.Find("list")->access->Set(Value::List({Value::Object(car), Value::Object(kept)}), nullptr), "");
  EXPECT_EQ(f.Find("target")->access->Get().object, wheel);
  EXPECT_EQ(f.Find("probe")->access->TypeName(), "component");

  engine.Destroy(car);  // the wheel goes with it
  engine.Destroy(probe);
  EXPECT_EQ(holder->target, wheel) << "destroyed objects stay reachable until the end of the frame";
  engine.Tick(0.02f);

  EXPECT_EQ(holder->target, nullptr);
  EXPECT_EQ(holder->probe, nullptr);
  EXPECT_EQ(holder->list[0], nullptr);
  EXPECT_EQ(holder->list[1], kept);
  EXPECT_EQ(f.Find("target")->access->Get().object, nullptr);
}

// A per-engine instance slot whose component went without letting go of it (no
// OnDestroy clears it) reads empty, and another engine's slot was never filled.
TEST(Ref, AnInstanceSlotReadsEmptyOnceItsInstanceIsGone) {
  Engine engine, other;
  GameObject* loader = engine.CreateObject("Loader");
  auto* probe = loader->AddComponent<Probe>();
  engine.Instance<Probe>() = probe;
  EXPECT_EQ(engine.Instance<Probe>(), probe);
  EXPECT_EQ(other.Instance<Probe>(), nullptr);
  engine.Destroy(loader);
  engine.Tick(0.02f);
  engine.CreateObject("Later")->AddComponent<Probe>();
  EXPECT_EQ(engine.Instance<Probe>(), nullptr);
}

TEST(Ref, ADelayedDestroyOfAnObjectThatWentEarlierHitsNothingLater) {
  Engine engine;
  GameObject* car = engine.CreateObject("Car");
  engine.Destroy(engine.CreateObject("Wheel", car), 1.0f);
  engine.Destroy(car);
  engine.Tick(0.02f);
  // Whatever now lives where the wheel was must outlast the wheel's timer.
  for (int i = 0; i < 8; ++i) engine.CreateObject("Later");
  for (int i = 0; i < 60; ++i) engine.Tick(0.02f);
  EXPECT_EQ(engine.Roots().size(), 8u);
}

}  // namespace
}  // namespace trelvona
