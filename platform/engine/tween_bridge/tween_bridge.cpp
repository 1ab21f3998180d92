/*
 * Creates one tween manager per engine and starts tweens that read and write a widget or material
 * through a pair of lambdas. Each helper fetches the manager with UseTweens, so no setup call is
 * needed first, and passes its options through Targeting, which supplies the key used to kill the
 * tween.
 */
#include "platform/engine/tween_bridge/tween_bridge.h"

#include <memory>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
// Fills in the target only when the caller left it null; a target named by the caller is kept, and
// the tween then belongs to that one.
TweenOptions Targeting(const void* target, TweenOptions options) {
  if (!options.target) options.target = target;
  return options;
}
}  // namespace

TweenManager& UseTweens(Engine& engine) {
  // Returning early keeps the hooks below from being added twice to one engine.
  if (auto* existing = engine.Service<TweenManager>()) return *existing;
  // The engine owns the manager; the raw pointer is what the service slot and both hooks share.
  TweenManager* tweens = engine.Own(std::make_unique<TweenManager>());
  engine.SetService<TweenManager>(tweens);
  // After Update, so a tween started there moves in the same frame, and before render.
  engine.AddFrameHook(FramePhase::AfterUpdate,
                      [&engine, tweens] { tweens->Update(engine.time().deltaTime, engine.time().unscaledDeltaTime); });
  // Passes on the destroyed component, the default target of the widget tweens, because their
  // lambdas hold plain references to it.
  engine.AddDestroyHook([tweens](Component* c) { tweens->KillTarget(c); });
  return *tweens;
}

TweenHandle FadeAlpha(CanvasGroup& group, float alpha, float duration, TweenOptions options) {
  return UseTweens(group.engine())
      .Float([&group] { return group.alpha; }, [&group](float a) { group.alpha = a; }, alpha, duration,
             Targeting(&group, std::move(options)));
}

TweenHandle TweenColor(Image& image, Color to, float duration, TweenOptions options) {
  return UseTweens(image.engine())
      .Color<Color>([&image] { return image.color; }, [&image](Color c) { image.color = c; }, to, duration,
                    Targeting(&image, std::move(options)));
}

TweenHandle TweenColor(Text& text, Color to, float duration, TweenOptions options) {
  return UseTweens(text.engine())
      .Color<Color>([&text] { return text.color; }, [&text](Color c) { text.color = c; }, to, duration,
                    Targeting(&text, std::move(options)));
}

// The property name is captured by copy, since the caller's string may be gone while the tween
// still runs.
TweenHandle TweenColor(Engine& engine, Material& material, const std::string& property, Color to, float duration,
                       TweenOptions options) {
  // Materials live as long as the engine, so the tween may hold one by reference.
  return UseTweens(engine).Color<Color>([&material, property] { return material.GetColor(property); },
                                        [&material, property](Color c) { material.SetColor(property, c); }, to,
                                        duration, Targeting(&material, std::move(options)));
}

// Steps pass through set_value, so they are clamped and, with wholeNumbers, rounded: 3.2 and then
// 3.4 both store 3 and notify once at most.
TweenHandle TweenValue(Slider& slider, float to, float duration, TweenOptions options) {
  return UseTweens(slider.engine())
      .Float([&slider] { return slider.value(); }, [&slider](float v) { slider.set_value(v); }, to, duration,
             Targeting(&slider, std::move(options)));
}

// Needs no getter, because the typing starts from empty and not from the label's present text.
TweenHandle TypeText(Text& text, std::string value, float duration, TweenOptions options, bool richText) {
  return UseTweens(text.engine())
      .Text([&text](const std::string& shown) { text.text = shown; }, std::move(value), duration,
            Targeting(&text, std::move(options)), richText);
}

}  // namespace trelvona
