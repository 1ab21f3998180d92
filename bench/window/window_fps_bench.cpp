// Frame times of the window build at 1280×720 with Mesa's software renderer: the menu,
// then the day city reached through the menu's own buttons with the traffic on and the
// car driving, beside the game's own frame cost in the same city without drawing
// (headless). With --night, the night city too, reached through the menu's night button.
// Any failed script line stops the bench with a failure and no figures. Starts a private
// Xvfb when there is no display. A program, not a test.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "app/window/window_app.h"
#include "app/window/xvfb_server.h"
#include "platform/engine/engine.h"
#include "platform/traffic/traffic_car.h"

using namespace trelvona;
namespace fs = std::filesystem;

namespace {

// From the main menu's free-drive button into the day city, traffic on, driving.
const std::vector<std::string> kToCity = {"key set plain TrafficSystem int 1",
                                          "press /MenuCanvas/MainMenuPanel/FreeDriveMenuButton",
                                          "run 0.3",
                                          "press /FreeDriveMenu/FreeDriveButton",
                                          "run 8",
                                          "expect $scene.buildIndex == 1",
                                          "expect /TrafficSystem.activeSelf == true",
                                          "hold /DrivingControls/GasPedal 0.4",
                                          "run 1"};
// The same into the night city, its button unlocked as a watched video unlocks it.
const std::vector<std::string> kToNightCity = {"key set plain TrafficSystem int 1",
                                               "key set secure NightFreeDriveButton int 1",
                                               "scene 0",
                                               "press /MenuCanvas/MainMenuPanel/FreeDriveMenuButton",
                                               "run 0.3",
                                               "press /FreeDriveMenu/NightFreeDriveButton",
                                               "run 9",
                                               "expect $scene.buildIndex == 2",
                                               "expect /TrafficSystem.activeSelf == true",
                                               "hold /DrivingControls/GasPedal 0.4",
                                               "run 1"};
constexpr int kFrames = 300;

std::string TempDir(const char* what) {
  return (fs::temp_directory_path() / ("trelvona-bench-" + std::string(what) + "-" + std::to_string(::getpid())))
      .string();
}

// A fixed seed starts free drive at the same spawn every run, so runs time the same drive.
void SameDrive(RuntimeOptions& o) {
  o.seed = 1;
  o.seeded = true;
}

struct Figures {
  double median = 0, p99 = 0, mean = 0, tick = 0;
  int traffic = 0, driving = 0;  // traffic cars in the scene, and those moving at the end
};

// A traffic car drives when it moves faster than walking pace.
void CountTraffic(Engine& engine, Figures& f) {
  for (TrafficCar* car : engine.FindObjectsOfType<TrafficCar>()) {
    ++f.traffic;
    if (car->speed > 1.5f) ++f.driving;
  }
}

Figures Of(const WindowStats& s) {
  Figures f;
  std::vector<double> ms = s.frameMs;
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  f.median = ms[ms.size() / 2];
  f.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(static_cast<double>(ms.size()) * 0.99))];
  for (double m : ms) f.mean += m / static_cast<double>(ms.size());
  f.tick = s.tickSeconds * 1000 / std::max(1, s.frames);
  return f;
}

// One window run of `frames` frames after the lines; false when it failed.
bool RunWindow(const char* what, const std::vector<std::string>& lines, Figures& out) {
  WindowOptions w;
  w.frames = kFrames;
  w.vsync = false;
  w.stopOnFailure = true;
  w.exec = lines;
  // The drawing cost itself, not the game's frame-rate cap.
  w.exec.push_back("set $app.targetFrameRate -1");
  WindowApp app(w);
  std::string error;
  if (!app.Open(error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
  RuntimeOptions o;
  o.dataDir = TempDir(what);
  SameDrive(o);
  o.developmentBuild = true;
  o.headless = false;
  int status;
  {
    GameRuntime rt(o);
    if (!rt.Open(error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    status = app.Run(rt);
    out = Of(app.stats());
    CountTraffic(rt.engine(), out);
  }
  fs::remove_all(o.dataDir);
  if (status != 0 || app.stats().execFailed) {
    std::fprintf(stderr, "window bench: the %s run failed (a script line above did not pass)\n", what);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool night = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--night")
      return std::fprintf(stderr, "window bench: unknown option %s (only --night)\n", argv[i]), 2;
    night = true;
  }
  // The game alone: the same city and drive, no window, no drawing.
  double headlessMs = 0;
  {
    RuntimeOptions o;
    o.dataDir = TempDir("headless");
    SameDrive(o);
    o.developmentBuild = true;
    GameRuntime rt(o);
    std::string error;
    if (!rt.Open(error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
    ScriptRunner runner(rt);
    std::vector<std::string> lines = {"scene 0"};
    lines.insert(lines.end(), kToCity.begin(), kToCity.end());
    for (auto& line : lines) {
      auto r = runner.RunLine(line);
      if (r.status != LineStatus::Ok)
        return std::fprintf(stderr, "window bench: headless: %s: %s\n", line.c_str(), r.message.c_str()), 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) rt.Step(1.f / 60.f);
    headlessMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
  }
  fs::remove_all(TempDir("headless"));

  XvfbServer xvfb;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::string error;
    if (!xvfb.Start(1280, 720, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Figures menu, city, nightCity;
  if (!RunWindow("menu", {"expect $scene.buildIndex == 0"}, menu)) return 1;
  if (!RunWindow("city", kToCity, city)) return 1;
  if (night && !RunWindow("night", kToNightCity, nightCity)) return 1;
  // The city's frame is only honest with the traffic on the roads and on the move.
  if (city.driving < 3) {
    std::fprintf(stderr, "window bench: %d of %d traffic cars are driving in the day city\n", city.driving,
                 city.traffic);
    return 1;
  }

  std::printf("%-44s %10s %10s %10s %12s\n", "1280x720, software GL", "median ms", "p99 ms", "median fps",
              "engine.Tick");
  auto row = [](const char* name, const Figures& f) {
    std::printf("%-44s %10.2f %10.2f %10.1f %12.2f\n", name, f.median, f.p99, 1000 / std::max(1e-9, f.median), f.tick);
  };
  row("menu", menu);
  row("day city, traffic on, driving", city);
  if (night) row("night city, traffic on, driving", nightCity);
  std::printf("traffic cars driving in the day city: %d of %d\n", city.driving, city.traffic);
  if (night) std::printf("traffic cars driving in the night city: %d of %d\n", nightCity.driving, nightCity.traffic);
  std::printf("%-44s %10.2f %10s %10.1f\n", "day city game frame, headless (no drawing)", headlessMs, "",
              1000 / headlessMs);
  std::printf("city median / menu median: %.2f\n", city.median / std::max(1e-9, menu.median));
  return 0;
}
