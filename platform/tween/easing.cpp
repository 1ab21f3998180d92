/*
 * Turns linear progress into eased progress. Evaluate settles both ends itself and passes only
 * values strictly between 0 and 1 to Curve, which has one formula per ease. Name and FromName
 * search the same table in opposite directions, so a name that one returns is understood by the
 * other. Nothing here keeps state between calls.
 */
#include "platform/tween/easing.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace trelvona {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Overshoot of the back curves: the classic constant that makes the curve dip about 10%.
constexpr float kBack = 1.70158f;
// The in-out back curve overshoots by the same amount on each half.
constexpr float kBackInOut = kBack * 1.525f;
// Three and four and a half oscillations per unit give the usual elastic wobble.
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

float OutBounce(float t) {
  // Four parabolic arcs of falling height; 7.5625 = 2.75^2 makes the first arc reach 1.
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    // Moves t to the middle of the arc, its lowest point at 0.75. At either edge t is 0.5 / d off
    // the middle, which adds 7.5625 * 0.25 / 7.5625 = 0.25, so the arc meets its neighbours at 1.
    // The later arcs work alike with smaller widths.
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Expects t strictly between 0 and 1. The Out curves are the In curves turned round, 1 - In(1 -
// t), and the InOut curves run one half of each, meeting at 0.5. For InOutQuad, t = 0.25 gives
// 0.125 and t = 0.75 gives 0.875.
float Curve(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    // Near t = 0 this is still 2^-10, about 0.001, hence the fixed end values in Evaluate.
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    // At t = 0.4 this is about -0.099: the value first moves away from its goal, so whoever
    // receives it must cope with results outside the range.
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1 + (kBack + 1) * std::pow(t - 1, 3.0f) + kBack * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
    // A sine inside a growing envelope. The phase makes the sine -1 at t = 1, so the curve arrives
    // at 1.
    case Ease::InElastic: return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Every named ease returns above; a value outside the enum falls through to linear.
  return t;
}

// A new ease needs an entry here, a larger array size and a case in Curve. Without the entry Name
// returns an empty view and FromName cannot find it.
constexpr std::array<std::pair<Ease, std::string_view>, 25> kNames{{
    {Ease::Linear, "Linear"},           {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},         {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},         {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},   {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},       {Ease::InOutQuart, "InOutQuart"},
    {Ease::InSine, "InSine"},           {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},     {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},         {Ease::InOutExpo, "InOutExpo"},
    {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
}};

}  // namespace

// The lower test is negated on purpose: NaN fails every comparison, so it ends as 0 instead of
// reaching the curve.
float Easing::Evaluate(Ease ease, float t) {
  // The formulas only come near their end points (the expo and elastic ones not even
  // that), and a tween must land exactly on its end value.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return Curve(ease, t);
}

std::string_view Easing::Name(Ease ease) {
  for (const auto& [e, name] : kNames) {
    if (e == ease) return name;
  }
  return {};
}

// The match is exact, including case, so "inquad" yields nullopt.
std::optional<Ease> Easing::FromName(std::string_view name) {
  for (const auto& [e, n] : kNames) {
    if (n == name) return e;
  }
  return std::nullopt;
}

}  // namespace trelvona
