#pragma once
// The tween library wired to an engine: one TweenManager per engine, advanced after
// Update with the frame's scaled and real deltas, and one-line tweens of widget and
// material values. Each such tween is keyed to the component (or material) it drives, so
// the engine kills it when that component is destroyed and it never writes to a dead widget.
//
//   UseTweens(engine);
//   FadeAlpha(*panel, 1, 0.2f, {.ease = Ease::InOutQuad, .onComplete = [&] { ... }});
//   TweenColor(*lamp, "_EmissionColor", yellow, 0.4f, {.loops = kLoopForever, .loopMode = LoopMode::Yoyo});
#include <string>

#include "platform/engine/math.h"
#include "platform/tween/tween_manager.h"

namespace trelvona {

class Engine;
class CanvasGroup;
class Image;
class Material;
class Slider;
class Text;

// The engine's tween manager, created and wired on first use; later calls return it.
TweenManager& UseTweens(Engine& engine);

// Unless the options name another target, the widget (or material) is the target.
TweenHandle FadeAlpha(CanvasGroup& group, float alpha, float duration, TweenOptions options = {});
TweenHandle TweenColor(Image& image, Color to, float duration, TweenOptions options = {});
TweenHandle TweenColor(Text& text, Color to, float duration, TweenOptions options = {});
TweenHandle TweenColor(Engine& engine, Material& material, const std::string& property, Color to, float duration,
                       TweenOptions options = {});
// Through the slider's setter, so its value-changed handlers see every step.
TweenHandle TweenValue(Slider& slider, float to, float duration, TweenOptions options = {});
// Types `value` into the label from empty.
TweenHandle TypeText(Text& text, std::string value, float duration, TweenOptions options = {}, bool richText = true);

}  // namespace trelvona
