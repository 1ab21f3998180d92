/*
 * Prepares one game run, from empty folders to a wired engine. The constructor only builds the
 * engine; Open then settles the data and content folders, applies the options, registers component
 * types and scene files, and finally runs the wiring functions, stopping at the first problem with
 * a message. The engine properties installed on the way are getter and setter pairs that reach
 * into the live engine, so scripts see its state at the moment they ask. Open has to succeed
 * before dataDir and contentDir mean anything to a caller.
 */
#include "app/runtime/game_runtime.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/runtime/runtime_wiring.h"
#include "game/challenges/challenges_components.h"
#include "platform/engine/camera.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/log.h"
#include "platform/engine/number_text.h"
#include "platform/engine/scene_file.h"

namespace trelvona {

namespace fs = std::filesystem;

namespace {
// The file of entry 0 is also what FindContentDir and Open test for to recognise a content folder,
// so moving it means changing those checks too.
std::vector<BuildEntry> BuildList() {
  return {
      {0, "MainMenu", {"Garage"}, "scenes/menu.json"},
      {1, "City2", {"DayCity"}, "scenes/day_city.json"},
      {2, "NightCity", {"City3"}, "scenes/night_city.json"},
  };
}

Value Num(double v) { return Value::Number(v); }
// Setters answer "" for success and a message otherwise; `apply` runs only when the kind is right,
// so a refused value leaves the engine as it was.
std::string SetNumber(const Value& v, const std::function<void(double)>& apply) {
  if (v.kind != Value::Kind::Number) return "expected a number";
  apply(v.number);
  return "";
}
// Engine values that are whole numbers take only whole numbers in their range.
std::string SetWhole(const Value& v, long long min, long long max, const std::function<void(int)>& apply) {
  // Both callers pass limits that fit an int (0 to 5 and -1 to 1000), which is what makes the
  // narrowing cast below lossless. Keep that true for new callers.
  std::optional<long long> n = v.kind == Value::Kind::Number ? WholeInRange(v.number, min, max) : std::nullopt;
  if (!n) return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  apply(static_cast<int>(*n));
  return "";
}
}  // namespace

GameRuntime::GameRuntime(RuntimeOptions options) : options_(std::move(options)), engine_(std::make_unique<Engine>()) {}

// The quit message goes out while the whole runtime still exists. Resetting the engine by hand
// matters as well: members die in reverse order, so hooks_ and properties_ would otherwise be gone
// before the engine and whatever it owns is torn down.
GameRuntime::~GameRuntime() {
  if (engine_) engine_->SendApplicationQuit();
  engine_.reset();
}

std::string GameRuntime::DefaultDataDir() {
  // A variable that is set but empty counts as unset. With XDG_DATA_HOME=/data the result is
  // /data/trelvona.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "trelvona").string();
  if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/trelvona").string();
  return (fs::current_path() / "trelvona-data").string();
}

std::string GameRuntime::FindContentDir(std::string* error) {
  std::vector<fs::path> candidates;
  std::error_code ec;
  // A folder named on purpose is the one to use: a wrong one is an error, not a reason
  // to play whatever content lies elsewhere.
  if (const char* env = std::getenv("TRELVONA_CONTENT"); env && *env) {
    if (fs::exists(fs::path(env) / "scenes/menu.json", ec)) return env;
    if (error)
      *error = std::string("TRELVONA_CONTENT names ") + env + ", which holds no game content (scenes/menu.json)";
    return "";
  }
  // When the link cannot be read, only the working directory is left to try.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the executable's folder towards the root, nearest first. For /opt/game/bin/app
    // it tries bin/content, bin/share/trelvona/content, then the same pair in /opt/game and in
    // /opt, and stops before "/" itself.
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      candidates.push_back(p / "content");
      candidates.push_back(p / "share/trelvona/content");
    }
  }
  candidates.push_back(fs::current_path() / "content");
  for (auto& c : candidates)
    if (fs::exists(c / "scenes/menu.json", ec)) return c.string();
  if (error) *error = "cannot find the game content (scenes/menu.json) in any content folder; set TRELVONA_CONTENT";
  return "";
}

bool GameRuntime::Open(std::string& error) {
  dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
  std::error_code ec;
  // Tested ahead of create_directories so that a plain file in the way gets its own clear message.
  if (fs::exists(dataDir_, ec) && !fs::is_directory(dataDir_, ec)) {
    error = "the data directory " + dataDir_ + " is a file, not a folder";
    return false;
  }
  // An existing folder is no error here, so repeated runs pass straight through.
  fs::create_directories(dataDir_, ec);
  if (ec || !fs::is_directory(dataDir_)) {
    error = "cannot create the data directory " + dataDir_ + (ec ? ": " + ec.message() : "");
    return false;
  }
  if (::access(dataDir_.c_str(), W_OK) != 0) {
    error = "the data directory " + dataDir_ + " is not writable";
    return false;
  }
  // FindContentDir writes its own reason into `error`, which is why the empty case below just
  // returns. A folder given in the options skips that search and is checked afterwards instead.
  contentDir_ = options_.contentDir.empty() ? FindContentDir(&error) : options_.contentDir;
  if (contentDir_.empty()) return false;
  if (!fs::exists(fs::path(contentDir_) / "scenes/menu.json")) {
    error = "cannot find the game content (scenes/menu.json) in " + contentDir_;
    return false;
  }
  auto& app = engine_->application();
  app.headless = options_.headless;
  // The option can switch development mode on, but never off when the engine already has it.
  app.developmentBuild = app.developmentBuild || options_.developmentBuild;
  if (options_.seeded) engine_->SeedRandom(options_.seed);
  engine_->SetBuildList(BuildList());
  // The top game layer registers every type below it, so the scenes can name them all.
  RegisterGameChallengesComponents(ComponentRegistry::Get());
  UseSceneFiles(*engine_, contentDir_);
  InstallEngineProperties();
  // Each wiring function returns "" or its complaint, and the first complaint ends Open with the
  // later ones not run. They come last because they receive a runtime whose folders, seed and
  // properties are already in place.
  for (auto wire : {WireStores, WireVehicles, WireServices, WireNet}) {
    error = wire(*this);
    if (!error.empty()) return false;
  }
  return true;
}

void GameRuntime::InstallEngineProperties() {
  // The lambdas keep a reference to the engine, so an entry must not be called once the runtime is
  // destroyed.
  Engine& e = *engine_;
  properties_["$time.timeScale"] = {
      [&e] { return Num(e.time().timeScale); },
      [&e](const Value& v) { return SetNumber(v, [&e](double x) { e.time().timeScale = static_cast<float>(x); }); }};
  properties_["$time.fixedDeltaTime"] = {[&e] { return Num(e.time().fixedDeltaTime); },
                                         [&e](const Value& v) {
                                           return SetNumber(
                                               v, [&e](double x) { e.time().fixedDeltaTime = static_cast<float>(x); });
                                         }};
  // A null setter marks the value read-only; a reference to it then resolves without a way to
  // write.
  properties_["$time.time"] = {[&e] { return Num(e.time().time); }, nullptr};
  properties_["$time.realtimeSinceStartup"] = {[&e] { return Num(e.time().realtimeSinceStartup); }, nullptr};
  // Between scenes the index reads -1 and the name reads as empty text.
  properties_["$scene.buildIndex"] = {[&e] { return Num(e.activeScene() ? e.activeScene()->buildIndex() : -1); },
                                      nullptr};
  properties_["$scene.name"] = {[&e] { return Value::String(e.activeScene() ? e.activeScene()->name() : ""); },
                                nullptr};
  properties_["$audio.listenerVolume"] = {
      [&e] { return Num(e.listenerVolume); },
      [&e](const Value& v) { return SetNumber(v, [&e](double x) { e.listenerVolume = static_cast<float>(x); }); }};
  properties_["$quality.level"] = {
      [&e] { return Num(e.quality().level); },
      [&e](const Value& v) { return SetWhole(v, 0, 5, [&e](int x) { e.quality().level = x; }); }};
  properties_["$app.targetFrameRate"] = {
      [&e] { return Num(e.application().targetFrameRate); },
      [&e](const Value& v) { return SetWhole(v, -1, 1000, [&e](int x) { e.application().targetFrameRate = x; }); }};
  properties_["$camera.main.farClipPlane"] = {[&e] {
                                                // Looked up on each call rather than remembered,
                                                // since the main camera can change between script
                                                // lines. Without one, reading gives an empty Value
                                                // and writing gives an error.
                                                Camera* c = e.MainCamera();
                                                return c ? Num(c->farClipPlane) : Value{};
                                              },
                                              [&e](const Value& v) {
                                                Camera* c = e.MainCamera();
                                                if (!c) return std::string("there is no main camera");
                                                return SetNumber(
                                                    v, [c](double x) { c->farClipPlane = static_cast<float>(x); });
                                              }};
  properties_["$clock.now"] = {[&e] { return Value::String(e.clock().Now().Format("yyyy-MM-ddTHH:mm:ss")); }, nullptr};
}

}  // namespace trelvona
