#include "platform/tween/tween_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tween/rgba.h"
#include "platform/tween/text_typer.h"

namespace trelvona {
namespace {

// A float the tweens drive, with the getter and setter a widget would offer.
struct Value {
  float v = 0;
  std::function<float()> Get() {
    return [this] { return v; };
  }
  std::function<void(float)> Set() {
    return [this](float x) { v = x; };
  }
};

void Frames(TweenManager& m, int count, float dt) {
  for (int i = 0; i < count; ++i) m.Update(dt, dt);
}

TEST(TweenManager, FloatRunsToItsEndAndReportsCompletionOnce) {
  TweenManager m;
  Value x;
  int completed = 0;
  TweenHandle h = m.Float(x.Get(), x.Set(), 10, 1, {.ease = Ease::Linear, .onComplete = [&] { ++completed; }});
  EXPECT_TRUE(h.IsActive());
  Frames(m, 5, 0.1f);
  EXPECT_NEAR(x.v, 5, 1e-4f);
  Frames(m, 6, 0.1f);
  EXPECT_EQ(x.v, 10);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(m.ActiveCount(), 0u);
  Frames(m, 3, 0.1f);
  EXPECT_EQ(completed, 1);
}

TEST(TweenManager, DefaultEaseIsOutQuad) {
  TweenManager m;
  Value x;
  m.Float(x.Get(), x.Set(), 1, 1);
  m.Update(0.5f, 0.5f);
  EXPECT_NEAR(x.v, 0.75f, 1e-5f);
}

TEST(TweenManager, YoyoLoopGoesThereAndBackAndEndsAtItsStart) {
  TweenManager m;
  Value x{2};
  int steps = 0, completed = 0;
  m.Float(x.Get(), x.Set(), 10, 1,
          {.ease = Ease::Linear,
           .loops = 2,
           .loopMode = LoopMode::Yoyo,
           .onStepComplete = [&] { ++steps; },
           .onComplete = [&] { ++completed; }});
  Frames(m, 10, 0.1f);
  EXPECT_NEAR(x.v, 10, 1e-4f);
  EXPECT_EQ(steps, 1);
  Frames(m, 5, 0.1f);
  EXPECT_NEAR(x.v, 6, 1e-4f);  // halfway back
  Frames(m, 6, 0.1f);
  EXPECT_EQ(x.v, 2);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(completed, 1);
}

TEST(TweenManager, StepCallbackFiresOncePerStepEvenWhenAFrameSpansSeveral) {
  TweenManager m;
  Value x;
  std::vector<float> valueAtStep;
  m.Float(x.Get(), x.Set(), 1, 0.4f,
          {.ease = Ease::Linear, .loops = kLoopForever, .loopMode = LoopMode::Yoyo, .onStepComplete = [&] {
             valueAtStep.push_back(x.v);
           }});
  Frames(m, 4, 0.1f);
  EXPECT_EQ(valueAtStep, (std::vector<float>{1}));
  // One long frame finishes three steps and carries the rest into the fourth.
  m.Update(1.3f, 1.3f);
  EXPECT_EQ(valueAtStep, (std::vector<float>{1, 0, 1, 0}));
  EXPECT_NEAR(x.v, 0.25f, 1e-4f);
}

TEST(TweenManager, RestartLoopJumpsBackToTheStart) {
  TweenManager m;
  Value x;
  int steps = 0;
  m.Float(x.Get(), x.Set(), 8, 1, {.ease = Ease::Linear, .loops = 3, .onStepComplete = [&] { ++steps; }});
  m.Update(1.25f, 1.25f);
  EXPECT_NEAR(x.v, 2, 1e-4f);
  m.Update(2, 2);
  EXPECT_EQ(x.v, 8);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(m.ActiveCount(), 0u);
}

TEST(TweenManager, KillAllWithCompletionLandsEveryTweenOnItsEnd) {
  TweenManager m;
  Value running, endless, evenYoyo, delayed, relative;
  relative.v = 3;
  int completed = 0, steps = 0;
  auto done = [&] { ++completed; };
  auto step = [&] { ++steps; };
  m.Float(running.Get(), running.Set(), 10, 1, {.onComplete = done});
  m.Float(endless.Get(), endless.Set(), 1, 0.4f,
          {.loops = kLoopForever, .loopMode = LoopMode::Yoyo, .onStepComplete = step, .onComplete = done});
  m.Float(evenYoyo.Get(), evenYoyo.Set(), 5, 1,
          {.loops = 4, .loopMode = LoopMode::Yoyo, .onStepComplete = step, .onComplete = done});
  m.Float(delayed.Get(), delayed.Set(), 7, 1, {.delay = 5, .onComplete = done});
  m.Float(relative.Get(), relative.Set(), 4, 1, {.relative = true, .onComplete = done});
  Frames(m, 3, 0.1f);
  ASSERT_EQ(steps, 0);

  m.KillAll(true);
  EXPECT_EQ(running.v, 10);
  EXPECT_EQ(endless.v, 1);
  EXPECT_EQ(evenYoyo.v, 0);  // four steps there and back end at the start
  EXPECT_EQ(delayed.v, 7);
  EXPECT_EQ(relative.v, 7);
  EXPECT_EQ(completed, 5);
  EXPECT_EQ(steps, 0);  // the skipped steps report nothing
  EXPECT_EQ(m.ActiveCount(), 0u);
  Frames(m, 3, 0.1f);
  EXPECT_EQ(completed, 5);
}

// The lamps of a car: a blink loop and the off tween on the same colour, then a kill-all
// with completion. The later tween lands last, so the lamp ends off.
TEST(TweenManager, KillAllCompletesInStartOrder) {
  TweenManager m;
  Rgba lamp{0, 0, 0, 1};
  const Rgba yellow{1, 235 / 255.0f, 4 / 255.0f, 1};
  auto get = [&] { return lamp; };
  auto set = [&](Rgba c) { lamp = c; };
  m.Color<Rgba>(get, set, yellow, 0.4f, {.loops = kLoopForever, .loopMode = LoopMode::Yoyo});
  Frames(m, 3, 0.1f);
  m.Color<Rgba>(get, set, Rgba{0, 0, 0, 1}, 0.4f);
  m.KillAll(true);
  EXPECT_EQ(lamp, (Rgba{0, 0, 0, 1}));
}

TEST(TweenManager, ClearStopsEverythingWhereItIsWithoutCallbacks) {
  TweenManager m;
  Value a, b;
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  TweenHandle h =
      m.Float(a.Get(), a.Set(), 10, 1, {.ease = Ease::Linear, .onStepComplete = count, .onComplete = count});
  m.Float(b.Get(), b.Set(), 1, 0.2f, {.loops = kLoopForever, .onComplete = count});
  Frames(m, 5, 0.1f);
  const float aThen = a.v, bThen = b.v;
  ASSERT_NEAR(aThen, 5, 1e-4f);
  const int before = callbacks;

  m.Clear();
  EXPECT_EQ(a.v, aThen);
  EXPECT_EQ(b.v, bThen);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(m.ActiveCount(), 0u);
  Frames(m, 20, 0.1f);
  EXPECT_EQ(a.v, aThen);
  EXPECT_EQ(b.v, bThen);
  EXPECT_EQ(callbacks, before);
}

TEST(TweenManager, UnscaledTweensRunWhileTheGameIsPausedScaledOnesWait) {
  TweenManager m;
  Value real{0}, game{0};
  m.Float(real.Get(), real.Set(), 1, 1, {.ease = Ease::Linear, .clock = TweenClock::Unscaled});
  m.Float(game.Get(), game.Set(), 1, 1, {.ease = Ease::Linear});
  game.v = 0.3f;  // not read yet: a waiting tween takes its start when it first runs
  for (int i = 0; i < 5; ++i) m.Update(0, 0.1f);
  EXPECT_NEAR(real.v, 0.5f, 1e-4f);
  EXPECT_EQ(game.v, 0.3f);
  for (int i = 0; i < 5; ++i) m.Update(0.1f, 0.1f);
  EXPECT_EQ(real.v, 1);
  EXPECT_NEAR(game.v, 0.3f + 0.7f * 0.5f, 1e-4f);
}

TEST(TweenManager, DelayWaitsThenStartsFromTheValueFoundThen) {
  TweenManager m;
  Value x{1};
  m.Float(x.Get(), x.Set(), 10, 1, {.delay = 1, .ease = Ease::Linear});
  m.Update(0.6f, 0.6f);
  EXPECT_EQ(x.v, 1);
  x.v = 4;  // something else moves the value during the delay
  // 0.4 s ends the delay, the other 0.5 s of the frame already run the tween.
  m.Update(0.9f, 0.9f);
  EXPECT_NEAR(x.v, 7, 1e-4f);
  m.Update(0.5f, 0.5f);
  EXPECT_EQ(x.v, 10);
}

TEST(TweenManager, RelativeAndFromVariants) {
  TweenManager m;
  Value rel{2}, from{2};
  m.Float(rel.Get(), rel.Set(), 5, 1, {.ease = Ease::Linear, .relative = true});
  m.Float(from.Get(), from.Set(), 10, 1, {.ease = Ease::Linear, .from = true});
  m.Update(0.25f, 0.25f);
  EXPECT_NEAR(rel.v, 3.25f, 1e-4f);
  EXPECT_NEAR(from.v, 8, 1e-4f);
  m.Update(1, 1);
  EXPECT_EQ(rel.v, 7);
  EXPECT_EQ(from.v, 2);
}

// Stands for the engine's colour type: colour tweens take any r, g, b, a type.
struct EngineColor {
  float r = 1, g = 1, b = 1, a = 1;
};
struct EngineVector {
  float x = 0, y = 0, z = 0;
};

TEST(TweenManager, ColourAndVectorTweensBlendEveryChannel) {
  TweenManager m;
  EngineColor image{1, 1, 1, 1};
  EngineVector position{0, 10, -4};
  m.Color<EngineColor>([&] { return image; }, [&](EngineColor c) { image = c; }, EngineColor{0, 0.5f, 1, 0}, 2,
                       {.ease = Ease::Linear});
  m.Vector<EngineVector>([&] { return position; }, [&](EngineVector v) { position = v; }, EngineVector{4, 0, 4}, 2,
                         {.ease = Ease::Linear});
  m.Update(1, 1);
  EXPECT_NEAR(image.r, 0.5f, 1e-5f);
  EXPECT_NEAR(image.g, 0.75f, 1e-5f);
  EXPECT_NEAR(image.b, 1, 1e-5f);
  EXPECT_NEAR(image.a, 0.5f, 1e-5f);
  EXPECT_NEAR(position.x, 2, 1e-5f);
  EXPECT_NEAR(position.y, 5, 1e-5f);
  EXPECT_NEAR(position.z, 0, 1e-5f);
  m.Update(1, 1);
  EXPECT_EQ(image.g, 0.5f);
  EXPECT_EQ(image.a, 0);
  EXPECT_EQ(position.z, 4);

  // Relative colours add the offset to the colour found at the start.
  Rgba c = Rgba::FromBytes(100, 0, 0, 255);
  m.Color<Rgba>([&] { return c; }, [&](Rgba v) { c = v; }, Rgba{0, 0.5f, 0, -1}, 1, {.relative = true});
  m.Update(1, 1);
  EXPECT_EQ(c, (Rgba{100 / 255.0f, 0.5f, 0, 0}));
}

TEST(TweenManager, TextIsTypedInWithRichTextKeptWhole) {
  TweenManager m;
  const std::string full = "<color=#FF0000>250</color> KG";
  std::vector<std::string> shown;
  m.Text([&](const std::string& s) { shown.push_back(s); }, full, 1, {.ease = Ease::OutSine});
  Frames(m, 20, 0.05f);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "");
  EXPECT_EQ(shown.back(), full);
  // Each frame that shows more sets a longer prefix, and only whole prefixes appear.
  TextTyper typer(full, true);
  std::vector<std::string> prefixes;
  for (std::size_t n = 0; n <= typer.VisibleLength(); ++n) prefixes.push_back(typer.Prefix(n));
  std::size_t at = 0;
  for (const std::string& s : shown) {
    while (at < prefixes.size() && prefixes[at] != s) ++at;
    EXPECT_LT(at, prefixes.size()) << "not a prefix, or shown out of order: " << s;
  }
  // Out-sine front-loads the typing: a quarter of the time shows well over a quarter.
  std::string quarter;
  m.Text([&](const std::string& s) { quarter = s; }, "abcdefgh", 1, {.ease = Ease::OutSine});
  m.Update(0.25f, 0.25f);
  EXPECT_EQ(quarter, "abc");
}

TEST(TweenManager, KillTargetStopsOnlyThatObjectsTweens) {
  TweenManager m;
  int widgetA = 0, widgetB = 0;
  Value a1, a2, b;
  int callbacks = 0;
  m.Float(a1.Get(), a1.Set(), 1, 1, {.target = &widgetA, .onComplete = [&] { ++callbacks; }});
  m.Float(a2.Get(), a2.Set(), 1, 1, {.target = &widgetA});
  m.Float(b.Get(), b.Set(), 1, 1, {.ease = Ease::Linear, .target = &widgetB});
  m.Float([] { return 0.0f; }, [](float) {}, 1, 1);  // untargeted
  m.Update(0.5f, 0.5f);
  const float a1Then = a1.v;

  EXPECT_EQ(m.KillTarget(&widgetA), 2);
  EXPECT_EQ(m.KillTarget(nullptr), 0);  // null means "no target", not a target
  m.Update(0.2f, 0.2f);
  EXPECT_EQ(a1.v, a1Then);
  EXPECT_EQ(callbacks, 0);
  EXPECT_NEAR(b.v, 0.7f, 1e-4f);
  EXPECT_EQ(m.ActiveCount(), 2u);

  EXPECT_EQ(m.KillTarget(&widgetB, true), 1);
  EXPECT_EQ(b.v, 1);
}

TEST(TweenManager, TweenStartedInACallbackRunsFromTheNextFrame) {
  TweenManager m;
  Value first, second;
  TweenHandle chained;
  m.Float(first.Get(), first.Set(), 1, 0.5f,
          {.onComplete = [&] { chained = m.Float(second.Get(), second.Set(), 1, 1, {.ease = Ease::Linear}); }});
  m.Update(0.8f, 0.8f);  // finishes the first; the rest of this frame is not the second's
  EXPECT_TRUE(chained.IsActive());
  EXPECT_EQ(second.v, 0);
  m.Update(0.5f, 0.5f);
  EXPECT_NEAR(second.v, 0.5f, 1e-5f);
}

// An object destroyed by one tween's callback takes its other tweens with it; they must
// not reach it again in the same frame, nor later.
TEST(TweenManager, TweenOfAnObjectDestroyedDuringTheFrameNeverTouchesIt) {
  TweenManager m;
  auto widget = std::make_unique<Value>();
  const void* key = widget.get();
  m.Float([] { return 0.0f; }, [](float) {}, 1, 0.1f, {.onComplete = [&] {
            m.KillTarget(key);
            widget.reset();
          }});
  Value* raw = widget.get();
  m.Float([raw] { return raw->v; }, [raw](float v) { raw->v = v; }, 1, 1, {.target = key});
  m.Float([raw] { return raw->v; }, [raw](float v) { raw->v = v; }, 2, 1, {.loops = kLoopForever, .target = key});
  m.Update(0.2f, 0.2f);  // a use after free here is what the sanitizer build looks for
  Frames(m, 10, 0.2f);
  EXPECT_EQ(widget, nullptr);
  EXPECT_EQ(m.ActiveCount(), 0u);
}

TEST(TweenManager, CallbacksMayClearOrCompleteEverythingMidFrame) {
  TweenManager m;
  Value a, b, c;
  int bCompleted = 0;
  m.Float(a.Get(), a.Set(), 1, 0.1f, {.onComplete = [&] { m.KillAll(true); }});
  m.Float(b.Get(), b.Set(), 5, 10, {.onComplete = [&] { ++bCompleted; }});
  m.Float(c.Get(), c.Set(), 1, 0.1f, {.onStepComplete = [&] { m.Clear(); }});
  m.Update(0.2f, 0.2f);
  EXPECT_EQ(b.v, 5);
  EXPECT_EQ(bCompleted, 1);
  EXPECT_EQ(c.v, 1);  // completed by the first tween's callback before its own turn
  EXPECT_EQ(m.ActiveCount(), 0u);

  // A handle's completion whose callback empties the manager.
  TweenHandle h = m.Float(a.Get(), a.Set(), 3, 1, {.onComplete = [&] { m.Clear(); }});
  m.Float(b.Get(), b.Set(), 0, 1);
  h.Complete();
  EXPECT_EQ(a.v, 3);
  EXPECT_EQ(m.ActiveCount(), 0u);
}

TEST(TweenManager, HandleControlsItsTween) {
  TweenManager m;
  Value x;
  int completed = 0;
  TweenHandle h = m.Float(x.Get(), x.Set(), 10, 1, {.ease = Ease::Linear, .onComplete = [&] { ++completed; }});
  m.Update(0.2f, 0.2f);
  h.Pause();
  EXPECT_TRUE(h.IsActive());
  EXPECT_FALSE(h.IsPlaying());
  m.Update(0.5f, 0.5f);
  EXPECT_NEAR(x.v, 2, 1e-4f);
  h.Resume();
  EXPECT_TRUE(h.IsPlaying());
  m.Update(0.3f, 0.3f);
  EXPECT_NEAR(x.v, 5, 1e-4f);
  h.Complete();
  EXPECT_EQ(x.v, 10);
  EXPECT_EQ(completed, 1);
  h.Complete();
  EXPECT_EQ(completed, 1);

  TweenHandle k = m.Float(x.Get(), x.Set(), 0, 1);
  k.Kill();
  m.Update(0.5f, 0.5f);
  EXPECT_EQ(x.v, 10);
  EXPECT_FALSE(k.IsActive());
  EXPECT_FALSE(TweenHandle().IsActive());
}

TEST(TweenManager, HandlesOutliveTheirManager) {
  TweenHandle h;
  Value x;
  {
    TweenManager m;
    h = m.Float(x.Get(), x.Set(), 1, 1, {.onComplete = [] { FAIL(); }});
  }
  EXPECT_FALSE(h.IsActive());
  h.Complete();
  h.Kill();
}

TEST(TweenManager, ZeroDurationTweensLandAtOnce) {
  TweenManager m;
  Value finite, endless;
  int finiteSteps = 0, endlessSteps = 0;
  m.Float(finite.Get(), finite.Set(), 3, 0, {.loops = 3, .onStepComplete = [&] { ++finiteSteps; }});
  m.Float(endless.Get(), endless.Set(), 1, 0, {.loops = kLoopForever, .onStepComplete = [&] { ++endlessSteps; }});
  m.Update(0.1f, 0.1f);
  EXPECT_EQ(finite.v, 3);
  EXPECT_EQ(finiteSteps, 3);
  // An endless loop of no length cannot finish a frame's worth of steps: one per frame.
  EXPECT_EQ(endlessSteps, 1);
  m.Update(0.1f, 0.1f);
  EXPECT_EQ(endlessSteps, 2);
}

}  // namespace
}  // namespace trelvona
