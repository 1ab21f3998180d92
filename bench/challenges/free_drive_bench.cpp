// Frame cost of the day city in free drive with traffic on, headless (no drawing),
// printed in milliseconds and as a share of a 60 Hz frame. A program, not a test.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "platform/traffic/traffic_car.h"

using namespace trelvona;
namespace fs = std::filesystem;

namespace {
constexpr int kFrames = 600;
constexpr double kBudgetMs = 1000.0 / 60.0;

struct Result {
  double ms;
  size_t trafficCars;
};

Result Run(const RuntimeOptions& o, int traffic);

Result Measure(int traffic) {
  RuntimeOptions o;
  o.dataDir = (fs::temp_directory_path() / ("trelvona-bench-free-drive-" + std::to_string(::getpid()))).string();
  Result r = Run(o, traffic);
  fs::remove_all(o.dataDir);  // once the runtime has written its last file
  return r;
}

Result Run(const RuntimeOptions& o, int traffic) {
  GameRuntime rt(o);
  std::string error;
  if (!rt.Open(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {-1, 0};
  }
  ScriptRunner runner(rt);
  runner.RunLine("scene 0");  // the menu brings the loader the cities rely on
  runner.RunLine("key set plain TrafficSystem int " + std::to_string(traffic));
  runner.RunLine("key set secure GameMode string FreeDrive");
  runner.RunLine("scene 1");
  runner.RunLine("run 2");
  size_t cars = rt.engine().FindObjectsOfType<TrafficCar>().size();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) rt.Step(1.f / 60.f);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
  return {ms, cars};
}
}  // namespace

int main() {
  Result off = Measure(0);
  Result on = Measure(1);
  if (off.ms < 0 || on.ms < 0) return 2;
  std::printf("%-32s %8s %10s %14s\n", "day city, free drive", "cars", "ms/frame", "of 16.7 ms");
  std::printf("%-32s %8zu %10.3f %13.1f%%\n", "traffic off", off.trafficCars, off.ms, 100 * off.ms / kBudgetMs);
  std::printf("%-32s %8zu %10.3f %13.1f%%\n", "traffic on", on.trafficCars, on.ms, 100 * on.ms / kBudgetMs);
  std::printf("%-32s %8s %10.3f\n", "traffic on / off", "", on.ms / off.ms);
  return 0;
}
