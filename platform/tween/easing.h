#pragma once
// Easing curves: map the linear progress of a tween step (0..1) to the progress of its
// value. Every curve starts at exactly 0 and ends at exactly 1; back and elastic curves
// leave 0..1 in between.
#include <optional>
#include <string_view>

namespace trelvona {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The curve a tween uses when it names none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

class Easing {
 public:
  // Progress outside 0..1 is clamped, so callers may pass a step position as it is.
  static float Evaluate(Ease ease, float t);

  // Names as scene data writes them: "Linear", "InOutQuad", "OutSine", ...
  static std::string_view Name(Ease ease);
  static std::optional<Ease> FromName(std::string_view name);
};

}  // namespace trelvona
