#pragma once
// The game on the shipped content, headless, with a fresh profile of its own and a
// script runner for the lines a test plays; the profile goes with it.
#include <memory>
#include <string>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"

namespace trelvona {

class ShippedGame {
 public:
  // `name` keeps the profile folders of tests running side by side apart.
  explicit ShippedGame(const std::string& name);
  ~ShippedGame();
  ShippedGame(const ShippedGame&) = delete;
  ShippedGame& operator=(const ShippedGame&) = delete;

  // Empty when the game is up, else why it is not.
  const std::string& error() const { return error_; }
  Engine& engine() { return runtime_->engine(); }
  ScriptRunner& runner() { return *runner_; }
  // Runs a script line; a line that does not pass is a test failure, and false.
  bool Line(const std::string& line);

 private:
  std::unique_ptr<GameRuntime> runtime_;
  std::unique_ptr<ScriptRunner> runner_;
  std::string error_;
};

}  // namespace trelvona
