// trelvona: plays the game in a window, or headless through an automation script.
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "app/window/window_app.h"
#include "platform/engine/log.h"
#include "platform/engine/number_text.h"

using namespace trelvona;

namespace {

constexpr long long kMaxWindowNumber = 1000000;

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: trelvona [--headless] [--script FILE] [--data-dir DIR] [--seed N] [--verbose]\n"
               "                [--server HOST:PORT[,HOST:PORT...]] [--dev]\n"
               "  --headless        run without a window\n"
               "  --script FILE     run an automation script and exit with its status\n"
               "  --data-dir DIR    keep the profile and everything the game writes in DIR\n"
               "  --seed N          fix every random draw of the game\n"
               "  --verbose         echo each script line and the debug log\n"
               "  --server H:P      use the room service at H:P instead of an in-process one;\n"
               "                    several nodes separated by commas are tried in turn\n"
               "  --dev             development build: the loading screen skips its minimum time\n"
               "window options:\n"
               "  --size WxH        window size (default 1280x720)\n"
               "  --frames N        stop after N frames\n"
               "  --screenshot FILE write the last frame as PNG (with --frames)\n"
               "  --exec LINE       run a console line once the menu is up (repeatable)\n");
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  RuntimeOptions options;
  WindowOptions window;
  bool headlessAsked = false;
  std::string script;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "trelvona: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") headlessAsked = true;
    else if (a == "--script") script = value("--script");
    else if (a == "--data-dir") {
      options.dataDir = value("--data-dir");
      // An empty name would quietly mean the player's own profile.
      if (options.dataDir.empty()) {
        std::fprintf(stderr, "trelvona: --data-dir needs a folder name, got \"\"\n");
        return 2;
      }
    }
    else if (a == "--server") options.server = value("--server");
    else if (a == "--verbose") verbose = true;
    else if (a == "--dev") options.developmentBuild = true;
    else if (a == "--screenshot") window.screenshot = value("--screenshot");
    else if (a == "--exec") window.exec.push_back(value("--exec"));
    else if (a == "--frames" || a == "--size") {
      std::string v = value(a.c_str());
      std::size_t x = v.find('x');
      std::optional<long long> w = ParseWhole(a == "--frames" ? v : v.substr(0, x), 1, kMaxWindowNumber);
      std::optional<long long> h = a == "--frames" ? w : x == std::string::npos ? std::nullopt
                                                      : ParseWhole(v.substr(x + 1), 1, kMaxWindowNumber);
      bool ok = w && h && (a == "--frames" || x != std::string::npos);
      if (!ok) {
        std::fprintf(stderr, "trelvona: %s takes %s, got \"%s\"\n", a.c_str(),
                     a == "--frames" ? "a whole number above 0" : "WIDTHxHEIGHT", Clipped(v).c_str());
        return 2;
      }
      if (a == "--frames") window.frames = static_cast<int>(*w);
      else window.width = static_cast<int>(*w), window.height = static_cast<int>(*h);
    }
    else if (a == "--seed") {
      const char* v = value("--seed");
      // Only plain digits: "-5" or "1e3" would not be the seed the next run is given.
      bool digits = *v && std::strspn(v, "0123456789") == std::strlen(v);
      std::optional<long long> n = digits ? ParseWhole(v, 0, std::numeric_limits<unsigned>::max()) : std::nullopt;
      if (!n) {
        std::fprintf(stderr, "trelvona: --seed takes a whole number from 0 to %u, got \"%s\"\n",
                     std::numeric_limits<unsigned>::max(), Clipped(v).c_str());
        return 2;
      }
      options.seed = static_cast<unsigned>(*n);
      options.seeded = true;
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "trelvona: unknown option \"%s\"\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  Log::SetEcho(verbose);

  if (script.empty() && !headlessAsked && HasDisplay()) {
    // A bounded run (tests, benchmarks) draws as fast as it can.
    if (window.frames > 0) window.vsync = false;
    WindowApp app(window);
    std::string error;
    if (app.Open(error)) {
      options.headless = false;
      GameRuntime runtime(options);
      if (!runtime.Open(error)) {
        std::fprintf(stderr, "trelvona: %s\n", error.c_str());
        return 2;
      }
      return app.Run(runtime);
    }
    std::printf("trelvona: cannot open the window (%s); playing the headless demo tour instead\n", error.c_str());
  } else if (script.empty() && !headlessAsked) {
    std::printf("trelvona: no display found; playing the headless demo tour instead\n");
  }

  std::string demoDataDir;
  if (script.empty()) {
    // Without a window the game plays its demo tour headless so a person still sees it run.
    options.headless = true;
    std::string error;
    std::string content = GameRuntime::FindContentDir(&error);
    if (content.empty()) {
      std::fprintf(stderr, "trelvona: %s\n", error.c_str());
      return 2;
    }
    script = (std::filesystem::path(content) / "demo.txt").string();
    verbose = true;
    // The demo buys and drives: it plays a fresh install of its own each time and never
    // touches a profile of the player's, the one named with --data-dir included.
    if (!options.dataDir.empty())
      std::printf("trelvona: the demo tour plays on a fresh profile of its own; %s is left as it is\n",
                  options.dataDir.c_str());
    options.dataDir = (std::filesystem::temp_directory_path() / ("trelvona-demo-" + std::to_string(::getpid()))).string();
    demoDataDir = options.dataDir;
  } else {
    std::error_code ec;
    if (std::filesystem::is_directory(script, ec) || ::access(script.c_str(), R_OK) != 0) {
      std::fprintf(stderr, "trelvona: --script needs a readable file, got %s (%s)\n", script.c_str(),
                   std::filesystem::is_directory(script, ec) ? "a folder" : std::strerror(errno));
      return 2;
    }
  }

  // Declared before the runtime so the demo's throw-away profile goes after the game closed it.
  struct RemoveOnExit {
    std::string dir;
    ~RemoveOnExit() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } demoProfile{demoDataDir};
  GameRuntime runtime(options);
  std::string error;
  if (!runtime.Open(error)) {
    std::fprintf(stderr, "trelvona: %s\n", error.c_str());
    return 2;
  }
  ScriptRunner runner(runtime);
  runner.verbose = verbose;
  int status = runner.RunFile(script);
  if (status == 0) std::printf("script passed: %s\n", script.c_str());
  return status;
}
