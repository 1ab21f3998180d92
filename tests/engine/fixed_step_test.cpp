/*
 * Checks how many fixed steps the engine runs for a given amount of scaled frame time, and what
 * the time fields read inside FixedUpdate and Update. RunFrames drives a fresh engine and counts
 * through hooks on one recorder. The table compares totals and the busiest frame, while the last
 * test looks at each second by itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "tests/engine/recorder.h"

namespace trelvona {
namespace {

struct Counts {
  int fixedSteps = 0;
  int mostInOneFrame = 0;
};

// Runs `frames` frames of `dt` and counts the fixed steps, checking the clocks each
// FixedUpdate and Update sees.
Counts RunFrames(float dt, int frames, float timeScale) {
  Engine engine;
  engine.time().timeScale = timeScale;
  auto* r = engine.CreateObject("Car")->AddComponent<Recorder>(std::make_shared<Recorder::Log>(), "A");
  Counts counts;
  int thisFrame = 0;
  r->on["FixedUpdate"] = [&] {
    ++counts.fixedSteps;
    ++thisFrame;
    EXPECT_EQ(engine.time().deltaTime, engine.time().fixedDeltaTime);
    EXPECT_TRUE(engine.time().inFixedStep);
  };
  r->on["Update"] = [&] {
    EXPECT_FLOAT_EQ(engine.time().deltaTime, dt * timeScale);
    EXPECT_FALSE(engine.time().inFixedStep);
  };
  for (int i = 0; i < frames; ++i) {
    // Reset before each Tick so that the maximum is per frame and not a running total.
    thisFrame = 0;
    engine.Tick(dt);
    counts.mostInOneFrame = std::max(counts.mostInOneFrame, thisFrame);
  }
  return counts;
}

TEST(FixedSteps, RunFiftyTimesPerSecondOfGameTimeWhateverTheFrameRate) {
  struct Case {
    const char* what;
    float dt;
    int frames;
    float timeScale;
    int fixedSteps;
    int mostInOneFrame;
  };
  // Ten seconds at 50 steps each make 500. At 30 fps that is 500 steps over 300 frames, so some
  // frames must run two; at half speed only 5 s of game time pass, giving 250.
  const Case cases[] = {
      {"60 fps for 10 s", 1.f / 60, 600, 1, 500, 1}, {"50 fps: one step every frame", 1.f / 50, 500, 1, 500, 1},
      {"30 fps", 1.f / 30, 300, 1, 500, 2},          {"144 fps", 1.f / 144, 1440, 1, 500, 1},
      {"half speed", 1.f / 60, 600, 0.5f, 250, 1},   {"paused", 1.f / 60, 600, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Counts counts = RunFrames(c.dt, c.frames, c.timeScale);
    EXPECT_EQ(counts.fixedSteps, c.fixedSteps) << c.what;
    EXPECT_EQ(counts.mostInOneFrame, c.mostInOneFrame) << c.what;
  }
}

TEST(FixedSteps, EverySecondAt60FpsHasFiftySteps) {
  Engine engine;
  auto* r = engine.CreateObject("Car")->AddComponent<Recorder>(std::make_shared<Recorder::Log>(), "A");
  int steps = 0;
  r->on["FixedUpdate"] = [&] { ++steps; };
  for (int second = 0; second < 5; ++second) {
    steps = 0;
    // 1/60 is not exact as a float, so sixty frames do not add up to precisely one second; a step
    // slipping into the neighbouring second would show as 49 or 51.
    for (int frame = 0; frame < 60; ++frame) engine.Tick(1.f / 60);
    EXPECT_EQ(steps, 50) << "second " << second;
  }
}

}  // namespace
}  // namespace trelvona
