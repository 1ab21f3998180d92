// trelvona: plays the game in a window, or headless through an automation script.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/command_line/command_line.h"
#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "app/window/window_app.h"
#include "platform/engine/log.h"
#include "platform/engine/number_text.h"
#include "platform/net/server_address.h"

using namespace trelvona;

namespace {

constexpr long long kMaxWindowNumber = 1000000;

// What the command line asked for.
struct GameOptions {
  RuntimeOptions runtime;
  WindowOptions window;
  bool headless = false;
  bool verbose = false;
  std::string script;
};

// The texts of the flags whose values are checked after parsing.
struct CheckedFlags {
  CLI::Option* dataDir = nullptr;
  CLI::Option* seed = nullptr;
  CLI::Option* frames = nullptr;
  CLI::Option* size = nullptr;
  CLI::Option* server = nullptr;
  std::string seedText, framesText, sizeText;
};

void AddPlayFlags(CLI::App& app, GameOptions& o, CheckedFlags& checked) {
  app.add_flag("--headless", o.headless, "Run without a window");
  app.add_option("--script", o.script, "Run an automation script and exit with its status")->type_name("FILE");
  checked.dataDir =
      app.add_option("--data-dir", o.runtime.dataDir,
                     "Keep the profile and everything the game writes in DIR (default: the user data folder)")
          ->type_name("DIR");
  checked.seed =
      app.add_option("--seed", checked.seedText, "Fix every random draw of the game (0 to 4294967295)")->type_name("N");
  app.add_flag("--verbose", o.verbose, "Echo each script line and the debug log");
  checked.server = app.add_option("--server", o.runtime.server,
                                  "Use the room service at HOST:PORT instead of an in-process one; several nodes "
                                  "separated by commas are tried in turn")
                       ->type_name("HOST:PORT[,HOST:PORT...]");
  app.add_flag("--dev", o.runtime.developmentBuild, "Development build: the loading screen skips its minimum time");
}

void AddWindowFlags(CLI::App& app, GameOptions& o, CheckedFlags& checked) {
  const char* group = "Window options";
  checked.size =
      app.add_option("--size", checked.sizeText, "Window size (default 1280x720)")->type_name("WxH")->group(group);
  checked.frames = app.add_option("--frames", checked.framesText, "Stop after N frames")->type_name("N")->group(group);
  app.add_option("--screenshot", o.window.screenshot, "Write the last frame as PNG (with --frames)")
      ->type_name("FILE")
      ->group(group);
  app.add_option("--msaa", o.window.multisample,
                 "Samples per pixel, 0 for none (default: 4 on a hardware renderer, none on a software one)")
      ->type_name("N")
      ->check(CLI::Range(0, 16))
      ->group(group);
  app.add_option("--exec", o.window.exec, "Run a console line once the menu is up (repeatable)")
      ->type_name("LINE")
      // One line per --exec, each kept, in order.
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->group(group);
}

std::optional<long long> WindowNumber(const std::string& text) { return ParseWhole(text, 1, kMaxWindowNumber); }

// The values CLI11 reads as text, refused as the game would misread them; -1 when all hold.
int CheckValues(const CommandLine& cli, GameOptions& o, const CheckedFlags& checked) {
  // An empty name would quietly mean the player's own profile.
  if (checked.dataDir->count() && o.runtime.dataDir.empty())
    return cli.Refuse("--data-dir needs a folder name, got \"\"");
  // Checked before any mode is chosen or window opened: a bad node list ends the run here.
  if (checked.server->count()) {
    std::string error;
    if (!ParseServerList(o.runtime.server, &error))
      return cli.Refuse("--server needs HOST:PORT or several of them separated by commas: " + error);
  }
  if (checked.seed->count()) {
    std::optional<unsigned> seed = CommandLine::ParseSeed(checked.seedText);
    if (!seed)
      return cli.Refuse("--seed takes a whole number from 0 to 4294967295, got \"" + Clipped(checked.seedText) + "\"");
    o.runtime.seed = *seed;
    o.runtime.seeded = true;
  }
  if (checked.frames->count()) {
    std::optional<long long> frames = WindowNumber(checked.framesText);
    if (!frames)
      return cli.Refuse("--frames takes a whole number above 0, got \"" + Clipped(checked.framesText) + "\"");
    o.window.frames = static_cast<int>(*frames);
  }
  if (checked.size->count()) {
    const std::string& v = checked.sizeText;
    std::size_t x = v.find('x');
    std::optional<long long> w = x == std::string::npos ? std::nullopt : WindowNumber(v.substr(0, x));
    std::optional<long long> h = x == std::string::npos ? std::nullopt : WindowNumber(v.substr(x + 1));
    if (!w || !h) return cli.Refuse("--size takes WIDTHxHEIGHT, got \"" + Clipped(v) + "\"");
    o.window.width = static_cast<int>(*w);
    o.window.height = static_cast<int>(*h);
  }
  return -1;
}

// Reads the command line into `o`: -1 to play, or the exit status.
int ReadCommandLine(int argc, char** argv, GameOptions& o) {
  CommandLine cli("trelvona", "trelvona: plays Trelvona in a window, or headless through an automation script");
  CLI::App& app = cli.app();
  CheckedFlags checked;
  AddPlayFlags(app, o, checked);
  AddWindowFlags(app, o, checked);
  app.footer(
      "Without --script or --headless the game opens a window; where no display can be opened it plays\n"
      "the headless demo tour on a fresh profile of its own instead.");
  if (int code = cli.Parse(argc, argv); code >= 0) return code;
  return CheckValues(cli, o, checked);
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The game in a window; nothing when no window opens, and the demo tour plays instead.
std::optional<int> PlayInWindow(GameOptions& o) {
  // A bounded run (tests, benchmarks) draws as fast as it can.
  if (o.window.frames > 0) o.window.vsync = false;
  WindowApp app(o.window);
  std::string error;
  if (!app.Open(error)) {
    std::printf("trelvona: cannot open the window (%s); playing the headless demo tour instead\n", error.c_str());
    return std::nullopt;
  }
  o.runtime.headless = false;
  GameRuntime runtime(o.runtime);
  if (!runtime.Open(error)) {
    std::fprintf(stderr, "trelvona: %s\n", error.c_str());
    return 2;
  }
  return app.Run(runtime);
}

// Without a window the game plays its demo tour headless so a person still sees it run.
// -1 when the tour is set to play, or the exit status.
int StartDemoTour(GameOptions& o) {
  o.runtime.headless = true;
  std::string error;
  std::string content = GameRuntime::FindContentDir(&error);
  if (content.empty()) {
    std::fprintf(stderr, "trelvona: %s\n", error.c_str());
    return 2;
  }
  o.script = (std::filesystem::path(content) / "demo.txt").string();
  o.verbose = true;
  // The demo buys and drives: it plays a fresh install of its own each time and never
  // touches a profile of the player's, the one named with --data-dir included.
  if (!o.runtime.dataDir.empty())
    std::printf("trelvona: the demo tour plays on a fresh profile of its own; %s is left as it is\n",
                o.runtime.dataDir.c_str());
  o.runtime.dataDir =
      (std::filesystem::temp_directory_path() / ("trelvona-demo-" + std::to_string(::getpid()))).string();
  return -1;
}

// -1 when the script can be read, or the exit status.
int CheckScript(const std::string& script) {
  std::error_code ec;
  bool folder = std::filesystem::is_directory(script, ec);
  if (!folder && ::access(script.c_str(), R_OK) == 0) return -1;
  std::fprintf(stderr, "trelvona: --script needs a readable file, got %s (%s)\n", script.c_str(),
               folder ? "a folder" : std::strerror(errno));
  return 2;
}

int PlayScript(const GameOptions& o, const std::string& demoDataDir) {
  // Declared before the runtime so the demo's throw-away profile goes after the game closed it.
  struct RemoveOnExit {
    std::string dir;
    ~RemoveOnExit() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } demoProfile{demoDataDir};
  GameRuntime runtime(o.runtime);
  std::string error;
  if (!runtime.Open(error)) {
    std::fprintf(stderr, "trelvona: %s\n", error.c_str());
    return 2;
  }
  ScriptRunner runner(runtime);
  runner.verbose = o.verbose;
  int status = runner.RunFile(o.script);
  if (status == 0) std::printf("script passed: %s\n", o.script.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  GameOptions o;
  if (int code = ReadCommandLine(argc, argv, o); code >= 0) return code;
  Log::SetEcho(o.verbose);

  bool wantsWindow = o.script.empty() && !o.headless;
  if (wantsWindow && HasDisplay()) {
    if (std::optional<int> status = PlayInWindow(o)) return *status;
  } else if (wantsWindow) {
    std::printf("trelvona: no display found; playing the headless demo tour instead\n");
  }

  std::string demoDataDir;
  if (o.script.empty()) {
    if (int code = StartDemoTour(o); code >= 0) return code;
    demoDataDir = o.runtime.dataDir;
  } else if (int code = CheckScript(o.script); code >= 0) {
    return code;
  }
  return PlayScript(o, demoDataDir);
}
