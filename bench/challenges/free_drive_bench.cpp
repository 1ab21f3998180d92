// Frame cost of the day city in free drive, headless (no drawing), with the player's car
// driving: the gas pedal and the right arrow of the game's own touch controls are held,
// so the car laps a tight circle round its start place for the whole measured run.
// Traffic off and on; printed in milliseconds, as a share of a 60 Hz frame, and with the
// distance the car drove. A failed script line, or a car that did not drive, stops the
// bench with an error. A program, not a test.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "platform/engine/component.h"
#include "platform/engine/transform.h"
#include "platform/traffic/traffic_car.h"

using namespace trelvona;
namespace fs = std::filesystem;

namespace {
constexpr int kFrames = 600;
constexpr float kFrame = 1.f / 60.f;
constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kLeastDistance = 50;  // metres in the measured 10 s; a stuck car drives far less

struct Result {
  double ms = 0;
  size_t trafficCars = 0;
  double metres = 0;
};

bool Line(ScriptRunner& runner, const std::string& line) {
  LineResult r = runner.RunLine(line);
  if (r.status == LineStatus::Ok) return true;
  std::fprintf(stderr, "FAILED script line \"%s\": %s\n", line.c_str(), r.message.c_str());
  return false;
}

std::optional<Result> Drive(GameRuntime& rt, int traffic) {
  ScriptRunner runner(rt);
  for (const std::string& line : {std::string("scene 0"),  // the menu brings the loader the cities rely on
                                  "key set plain TrafficSystem int " + std::to_string(traffic),
                                  std::string("key set secure GameMode string FreeDrive"), std::string("scene 1"),
                                  std::string("run 2"), std::string("hold /DrivingControls/GasPedal 0.5"),
                                  std::string("hold /DrivingControls/RightButton"), std::string("run 2")})
    if (!Line(runner, line)) return std::nullopt;
  ScriptRunner::Target car;
  std::string error;
  if (!runner.Resolve("@GameModeController.playerCar", car, error) || !car.component) {
    std::fprintf(stderr, "FAILED: no player car in free drive: %s\n", error.c_str());
    return std::nullopt;
  }
  Result r;
  r.trafficCars = rt.engine().FindObjectsOfType<TrafficCar>().size();
  const Transform& at = car.component->transform();
  Vector3 last = at.position();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    rt.Step(kFrame);
    Vector3 now = at.position();
    r.metres += Vector3::Distance(now, last);
    last = now;
  }
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
  if (r.metres < kLeastDistance) {
    std::fprintf(stderr, "FAILED: the car drove %.0f m in %d frames; it is not driving\n", r.metres, kFrames);
    return std::nullopt;
  }
  return r;
}

std::optional<Result> Measure(int traffic) {
  RuntimeOptions o;
  o.dataDir = (fs::temp_directory_path() / ("trelvona-bench-free-drive-" + std::to_string(::getpid()))).string();
  o.seeded = true;  // the same start place every run
  o.seed = 1;
  std::optional<Result> r;
  {
    GameRuntime rt(o);
    std::string error;
    if (rt.Open(error))
      r = Drive(rt, traffic);
    else
      std::fprintf(stderr, "FAILED to start the game: %s\n", error.c_str());
  }
  fs::remove_all(o.dataDir);  // once the runtime has written its last file
  return r;
}
}  // namespace

int main() {
  std::optional<Result> off = Measure(0);
  std::optional<Result> on = off ? Measure(1) : std::nullopt;
  if (!off || !on) return 2;
  std::printf("%-28s %6s %10s %11s %9s\n", "day city, free drive", "cars", "ms/frame", "of 16.7 ms", "driven");
  std::printf("%-28s %6zu %10.3f %10.1f%% %7.0f m\n", "traffic off", off->trafficCars, off->ms,
              100 * off->ms / kBudgetMs, off->metres);
  std::printf("%-28s %6zu %10.3f %10.1f%% %7.0f m\n", "traffic on", on->trafficCars, on->ms, 100 * on->ms / kBudgetMs,
              on->metres);
  std::printf("%-28s %6s %10.3f\n", "traffic on / off", "", on->ms / off->ms);
  return 0;
}
