#pragma once
// The engine's clocks. Game time is scaled by timeScale; real time is not.
namespace trelvona {

struct Time {
  float deltaTime = 0;          // scaled delta of the current frame
  float unscaledDeltaTime = 0;  // real delta of the current frame
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.f / 3.f;  // a longer frame is cut to this much game time
  double time = 0;                     // scaled seconds since start
  double unscaledTime = 0;
  double fixedTime = 0;
  double realtimeSinceStartup = 0;
  long long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace trelvona
