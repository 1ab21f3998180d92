/*
 * Checks that tweens change widget and material values over time, end exactly on their targets and
 * stop when the widget they act on goes away. UseTweens gives an engine its one manager, the
 * adapter functions start tweens on it, and ticking the engine moves them forward. Tests step
 * frames of fixed length and look at the values halfway and at the end, or count the tweens still
 * active.
 */
#include "platform/engine/tween_bridge/tween_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"

namespace trelvona {
namespace {

// A power of two, so durations end on exact frames.
constexpr float kDt = 0.125f;
const Color kYellow{1, 1, 0, 1};

class TweenBridgeTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kDt);
  }
  Engine engine;
  // Members are initialised from top to bottom, so the engine has to stand above the manager and
  // the panel, which both need it.
  TweenManager& tweens = UseTweens(engine);
  GameObject* panel = engine.CreateObject("Panel");
};

TEST_F(TweenBridgeTest, EachEngineHasOneManagerOfItsOwn) {
  EXPECT_EQ(&UseTweens(engine), &tweens);
  EXPECT_EQ(engine.Service<TweenManager>(), &tweens);
  Engine other;
  EXPECT_NE(&UseTweens(other), &tweens);
}

TEST_F(TweenBridgeTest, AdaptersDriveWidgetAndMaterialValuesToTheirEnds) {
  auto* group = panel->AddComponent<CanvasGroup>();
  auto* image = panel->AddComponent<Image>();
  auto* label = panel->AddComponent<Text>();
  auto* typed = engine.CreateObject("Typed")->AddComponent<Text>();
  auto* slider = panel->AddComponent<Slider>();
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  Material* lamp = engine.GetOrCreateMaterial("Lamp");
  lamp->SetColor("_EmissionColor", Color::Black());

  // With linear easing the value halfway through the time is the plain midpoint of start and end.
  const TweenOptions linear{.ease = Ease::Linear};
  FadeAlpha(*group, 0, 0.5f, linear);
  TweenColor(*image, kYellow, 0.5f, linear);
  TweenColor(*label, Color::Clear(), 0.5f, linear);
  TweenColor(engine, *lamp, "_EmissionColor", kYellow, 0.5f, linear);
  TweenValue(*slider, 1, 0.5f, linear);
  TypeText(*typed, "Hello", 0.5f, linear);
  // One tween for each of the six calls above; none replaces another, although several act on
  // parts of the same panel.
  EXPECT_EQ(tweens.ActiveCount(), 6u);

  // Two frames are 0.25 s, half of each tween's duration.
  Frames(2);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  EXPECT_EQ(image->color, (Color{1, 1, 0.5f, 1}));
  EXPECT_EQ(label->color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(lamp->GetColor("_EmissionColor"), (Color{0.5f, 0.5f, 0, 1}));
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  // Half of five letters is 2.5, and just the two whole ones are shown.
  EXPECT_EQ(typed->text, "He");

  Frames(2);
  EXPECT_EQ(group->alpha, 0);
  EXPECT_EQ(image->color, kYellow);
  EXPECT_EQ(label->color, Color::Clear());
  EXPECT_EQ(lamp->GetColor("_EmissionColor"), kYellow);
  EXPECT_EQ(typed->text, "Hello");
  // The slider reports one change per frame and ends on exactly 1. Its starting value is not
  // reported.
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenBridgeTest, ScaledTweensPauseWithTheGameAndUnscaledOnesGoOn) {
  auto* group = panel->AddComponent<CanvasGroup>();
  auto* menu = engine.CreateObject("PauseMenu")->AddComponent<CanvasGroup>();
  // A new group has an alpha of 1, so the menu is set to 0 to give its fade somewhere to go.
  menu->alpha = 0;
  FadeAlpha(*group, 0, 0.5f, {.ease = Ease::Linear});
  FadeAlpha(*menu, 1, 0.5f, {.ease = Ease::Linear, .clock = TweenClock::Unscaled});
  engine.time().timeScale = 0;
  Frames(2);
  EXPECT_EQ(group->alpha, 1);
  EXPECT_FLOAT_EQ(menu->alpha, 0.5f);
  engine.time().timeScale = 1;
  // The same number of frames now brings the scaled tween to its middle and the unscaled one to
  // its end.
  Frames(2);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  EXPECT_EQ(menu->alpha, 1);
}

TEST_F(TweenBridgeTest, DestroyingAWidgetKillsItsTweensAndNoOneElses) {
  auto* blink = panel->AddComponent<Image>();
  auto* label = panel->AddComponent<Text>();
  auto* other = engine.CreateObject("Other")->AddComponent<Image>();
  int steps = 0, completions = 0;
  // An endless blink whose step callback reads the widget, as an indicator lamp does.
  TweenColor(*blink, Color::Clear(), 0.25f,
             {.loops = kLoopForever, .loopMode = LoopMode::Yoyo, .onStepComplete = [&] { steps += blink->enabled(); }});
  TypeText(*label, "Left indicator", 1, {.onComplete = [&] { ++completions; }});
  TweenColor(*other, Color::Clear(), 1, {.loops = kLoopForever});
  Frames(2);
  // One pass of the blink lasts 0.25 s, or two frames, so its callback has run once and added the
  // enabled state as 1.
  EXPECT_EQ(steps, 1);

  // Destroys the image component alone; the panel and its label stay.
  engine.Destroy(blink);
  Frames(1);
  EXPECT_EQ(tweens.ActiveCount(), 2u) << "the label on the same object keeps its tween";

  engine.Destroy(panel);
  // Eight frames are 1 s, long enough for the label's tween to have completed had it survived its
  // object.
  Frames(8);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(completions, 0) << "a killed tween reports nothing";
  EXPECT_EQ(tweens.ActiveCount(), 1u);
}

TEST_F(TweenBridgeTest, LoadingASceneKillsTheTweensOfTheWidgetsItReplaces) {
  auto* image = panel->AddComponent<Image>();
  TweenColor(*image, Color::Clear(), 0.25f, {.loops = kLoopForever, .loopMode = LoopMode::Yoyo});
  engine.SetBuildList({{0, "Next", {}, ""}});
  auto op = engine.LoadSceneAsync(0);
  while (!op->isDone) Frames(1);
  // The blink repeats for ever, so the count can reach zero only if the load has killed it.
  Frames(4);
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

}  // namespace
}  // namespace trelvona
