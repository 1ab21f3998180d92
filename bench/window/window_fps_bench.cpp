// Frames per second of the window build in the day city at 1280×720 with Mesa's software
// renderer, beside the game's own frame cost without rendering (the same scene, headless).
// Starts a private Xvfb when there is no display. A program, not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "app/window/window_app.h"
#include "app/window/xvfb_server.h"

using namespace trelvona;
namespace fs = std::filesystem;

namespace {
const char* kToCity[] = {"press /Canvas/DayCityButton", "run 6", "expect $scene.buildIndex == 1"};
constexpr int kFrames = 300;

std::string TempDir(const char* what) {
  return (fs::temp_directory_path() / ("trelvona-bench-" + std::string(what) + "-" + std::to_string(::getpid()))).string();
}
}  // namespace

int main() {
  // The game alone: the same frames, no window, no drawing.
  double headlessMs = 0;
  {
    RuntimeOptions o;
    o.dataDir = TempDir("headless");
    o.developmentBuild = true;
    GameRuntime rt(o);
    std::string error;
    if (!rt.Open(error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
    ScriptRunner runner(rt);
    runner.RunLine("scene 0");
    for (const char* line : kToCity) runner.RunLine(line);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) rt.Step(1.f / 60.f);
    headlessMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
    fs::remove_all(o.dataDir);
  }

  XvfbServer xvfb;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::string error;
    if (!xvfb.Start(1280, 720, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  WindowOptions w;
  w.frames = kFrames;
  w.vsync = false;
  for (const char* line : kToCity) w.exec.push_back(line);
  // The drawing cost itself, not the game's frame-rate cap.
  w.exec.push_back("set $app.targetFrameRate -1");
  WindowApp app(w);
  std::string error;
  if (!app.Open(error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
  RuntimeOptions o;
  o.dataDir = TempDir("window");
  o.developmentBuild = true;
  o.headless = false;
  int status;
  {
    GameRuntime rt(o);
    if (!rt.Open(error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
    status = app.Run(rt);
  }
  fs::remove_all(o.dataDir);
  const WindowStats& s = app.stats();
  double frameMs = s.seconds * 1000 / std::max(1, s.frames);
  std::printf("%-34s %10s %12s\n", "day city, 1280x720", "ms/frame", "frames/s");
  std::printf("%-34s %10.3f %12.1f\n", "game frame, headless (no drawing)", headlessMs, 1000 / headlessMs);
  std::printf("%-34s %10.3f %12.1f\n", "window build, software GL", frameMs, 1000 / frameMs);
  std::printf("%-34s %10.3f\n", "  of which engine.Tick", s.tickSeconds * 1000 / std::max(1, s.frames));
  return status;
}
