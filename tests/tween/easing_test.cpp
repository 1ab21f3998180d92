#include "platform/tween/easing.h"

#include <gtest/gtest.h>

namespace trelvona {
namespace {

struct Curve {
  Ease ease;
  const char* name;
  float atHalf;  // worked out by hand from the curve's definition
};

// Every curve the library offers.
constexpr Curve kCurves[] = {
    {Ease::Linear, "Linear", 0.5f},
    {Ease::InQuad, "InQuad", 0.25f},
    {Ease::OutQuad, "OutQuad", 0.75f},
    {Ease::InOutQuad, "InOutQuad", 0.5f},
    {Ease::InCubic, "InCubic", 0.125f},
    {Ease::OutCubic, "OutCubic", 0.875f},
    {Ease::InOutCubic, "InOutCubic", 0.5f},
    {Ease::InQuart, "InQuart", 0.0625f},
    {Ease::OutQuart, "OutQuart", 0.9375f},
    {Ease::InOutQuart, "InOutQuart", 0.5f},
    {Ease::InSine, "InSine", 0.29289322f},
    {Ease::OutSine, "OutSine", 0.70710678f},
    {Ease::InOutSine, "InOutSine", 0.5f},
    {Ease::InExpo, "InExpo", 0.03125f},
    {Ease::OutExpo, "OutExpo", 0.96875f},
    {Ease::InOutExpo, "InOutExpo", 0.5f},
    {Ease::InBack, "InBack", -0.0876975f},
    {Ease::OutBack, "OutBack", 1.0876975f},
    {Ease::InOutBack, "InOutBack", 0.5f},
    {Ease::InElastic, "InElastic", -0.015625f},
    {Ease::OutElastic, "OutElastic", 1.015625f},
    {Ease::InOutElastic, "InOutElastic", 0.5f},
    {Ease::InBounce, "InBounce", 0.234375f},
    {Ease::OutBounce, "OutBounce", 0.765625f},
    {Ease::InOutBounce, "InOutBounce", 0.5f},
};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndPassesItsMidValue) {
  for (const Curve& c : kCurves) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Easing::Evaluate(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(c.ease, 1.0f), 1.0f);
    // The formula itself must arrive there: no jump at either end. The expo curves
    // carry a known step of 2^-10.
    EXPECT_NEAR(Easing::Evaluate(c.ease, 1e-4f), 0.0f, 2e-3f);
    EXPECT_NEAR(Easing::Evaluate(c.ease, 1.0f - 1e-4f), 1.0f, 2e-3f);
    EXPECT_NEAR(Easing::Evaluate(c.ease, 0.5f), c.atHalf, 1e-5f);
    // Progress beyond the step is held at the ends.
    EXPECT_EQ(Easing::Evaluate(c.ease, -0.5f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(c.ease, 1.5f), 1.0f);
    EXPECT_EQ(Easing::Name(c.ease), c.name);
    EXPECT_EQ(Easing::FromName(c.name), c.ease);
  }
  EXPECT_FALSE(Easing::FromName("OutQuadratic").has_value());
}

// In and out curves of a family mirror each other, and in-out curves are point-symmetric
// about the middle; checked away from the middle, where the two halves differ.
TEST(Easing, FamiliesMirrorEachOther) {
  struct Family {
    Ease in, out, inOut;
    // Back and elastic in-out curves use their own constants, not the in curve's.
    bool inOutHalvesInCurve;
  };
  const Family families[] = {
      {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
      {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
      {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
      {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
      {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
      {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
      {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
      {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
  };
  for (const auto& f : families) {
    SCOPED_TRACE(Easing::Name(f.in));
    for (float t : {0.1f, 0.3f, 0.45f}) {
      EXPECT_NEAR(Easing::Evaluate(f.out, t), 1 - Easing::Evaluate(f.in, 1 - t), 1e-5f);
      EXPECT_NEAR(Easing::Evaluate(f.inOut, t) + Easing::Evaluate(f.inOut, 1 - t), 1.0f, 1e-5f);
      // The first half of an in-out curve is its in curve run twice as fast.
      if (f.inOutHalvesInCurve) {
        EXPECT_NEAR(Easing::Evaluate(f.inOut, t / 2), Easing::Evaluate(f.in, t) / 2, 1e-5f);
      }
    }
  }
}

TEST(Easing, DefaultIsOutQuad) { EXPECT_EQ(kDefaultEase, Ease::OutQuad); }

}  // namespace
}  // namespace trelvona
