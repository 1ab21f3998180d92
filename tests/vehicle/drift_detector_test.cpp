/*
 * Feeds hand-made angle, speed and ground samples to a fresh detector: single samples against the
 * entry gate first, then a run of 0.02 s steps that times the grace window.
 */
#include "platform/vehicle/drift_detector.h"

#include <gtest/gtest.h>

namespace trelvona {
namespace {

TEST(DriftDetector, GateOnRearSlipSpeedAndGround) {
  struct Case {
    float angle, kmh;
    bool ground;
    float minSpeed;
    bool drifting;
  } cases[] = {
      {20, 60, true, 50, true},    {13.9f, 60, true, 50, false}, {14, 50, true, 50, true},
      {82.5f, 60, true, 50, true}, {83, 60, true, 50, false},    {30, 49, true, 50, false},
      {30, 30, true, 25, true},    {30, -60, true, 50, false},   {30, 60, false, 50, false},
  };
  for (const Case& c : cases) {
    DriftDetector d;
    d.SetMinSpeed(c.minSpeed);
    EXPECT_EQ(d.Update({c.angle, c.kmh, c.ground}, 0.02f), c.drifting)
        << c.angle << " deg at " << c.kmh << " km/h, gate " << c.minSpeed;
  }
}

TEST(DriftDetector, GraceWindowBridgesADipButNotReversing) {
  DriftDetector d;
  ASSERT_TRUE(d.Update({30, 60, true}, 0.02f));
  int steps = 0;
  while (d.Update({5, 60, true}, 0.02f)) ++steps;
  // The update that ends the loop returns false and is not counted, hence one less than the steps
  // in the window.
  EXPECT_EQ(steps, static_cast<int>(DriftDetector::kGraceSeconds / 0.02f) - 1);
  // Slides again first, so the false below comes from reversing and not from a spent window.
  ASSERT_TRUE(d.Update({30, 60, true}, 0.02f));
  EXPECT_FALSE(d.Update({30, -1, true}, 0.02f));
}

}  // namespace
}  // namespace trelvona
