#pragma once
// One running game as the executables use it: the engine with the build list and scene
// files, the data directory, and the platform packages each run needs.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace trelvona {

struct RuntimeOptions {
  std::string dataDir;     // empty: the user's data directory
  std::string contentDir;  // scene files; empty: found next to the executable or the source tree
  unsigned seed = 0;
  bool seeded = false;
  bool headless = true;
  bool developmentBuild = false;
  std::string server;  // HOST:PORT of a room service; empty: in-process
};

// A hook the runtime (or a package it wires) installs for a script line it can serve.
// Each returns "" on success or what went wrong; a missing hook means the line is not
// available in this build.
struct ScriptHooks {
  std::function<std::string(const std::string& kind, const std::string& outcome)> ad;
  std::function<std::string(const std::string& url, int status, const std::string& body, bool offline)> web;
  std::function<std::string(const std::vector<std::string>& words)> net;
  // Drives the car to the target through its own inputs, running frames until it
  // arrives or the timeout passes.
  std::function<std::string(GameObject* car, GameObject* target, float kmh, float timeout)> drive;
  // Analytics event texts sent since the given count; returns the new count.
  std::function<std::vector<std::string>(size_t& seen)> eventsSince;
  // Store access: store is "secure" or "plain".
  std::function<std::string(const std::string& store, const std::string& key, bool isInt, const std::string& value)>
      keySet;
  std::function<std::string(const std::string& store, const std::string& key)> keyDelete;
  // Reads a key; `type` receives "int", "string" or "" when missing.
  std::function<std::string(const std::string& store, const std::string& key, std::string& type)> keyGet;
  std::function<bool(const std::string& store, const std::string& key)> keyHas;
  // Where a widget was laid out on the screen: left, top, right and bottom in window
  // pixels from the top-left; false when it is not on a shown canvas. Window build only.
  std::function<bool(GameObject* widget, float rect[4])> screenRect;
  // A mouse click (press and release) at a point of the window, in pixels from the
  // top-left, through the canvas as a player's click goes. Window build only.
  std::function<std::string(float x, float y)> click;
};

// A named engine value scripts read and write with `$name`.
struct EngineProperty {
  std::function<Value()> get;
  std::function<std::string(const Value&)> set;  // empty: read-only
};

class GameRuntime {
 public:
  explicit GameRuntime(RuntimeOptions options);
  ~GameRuntime();

  // Creates the data directory and opens what lives there. False with a message that
  // names the directory when it cannot be used.
  bool Open(std::string& error);

  Engine& engine() { return *engine_; }
  const RuntimeOptions& options() const { return options_; }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& contentDir() const { return contentDir_; }
  ScriptHooks& hooks() { return hooks_; }
  std::map<std::string, EngineProperty>& properties() { return properties_; }

  // Runs one frame of dt seconds, as script lines do.
  void Step(float dt) {
    stepping_ = true;
    engine_->Tick(dt);
    stepping_ = false;
  }
  // True during Step: the frame's time is the script's, not the wall clock's (the window
  // build's own frames call the engine directly with the time they really took).
  bool stepping() const { return stepping_; }

  static std::string DefaultDataDir();
  // "" (with why in `error`) when there is none, or when TRELVONA_CONTENT names a folder
  // without content.
  static std::string FindContentDir(std::string* error = nullptr);

 private:
  void InstallEngineProperties();
  RuntimeOptions options_;
  std::unique_ptr<Engine> engine_;
  std::string dataDir_;
  std::string contentDir_;
  ScriptHooks hooks_;
  std::map<std::string, EngineProperty> properties_;
  bool stepping_ = false;
};

}  // namespace trelvona
