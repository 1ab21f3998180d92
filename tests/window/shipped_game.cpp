/*
 * Runs a fixed-seed game on a temporary profile, turns script lines into test expectations, then
 * deletes the profile.
 */
#include "tests/window/shipped_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/engine/log.h"

namespace trelvona {

ShippedGame::ShippedGame(const std::string& name) {
  Log::SetEcho(false, false);
  RuntimeOptions options;
  // Name "menu" in process 4242 gives trelvona-menu-4242.
  options.dataDir =
      (std::filesystem::temp_directory_path() / ("trelvona-" + name + "-" + std::to_string(::getpid()))).string();
  options.contentDir = TRELVONA_CONTENT_DIR;
  options.seed = 1;
  options.seeded = true;
  runtime_ = std::make_unique<GameRuntime>(options);
  // On failure runner_ stays null, so check error() before calling Line().
  if (!runtime_->Open(error_)) return;
  runner_ = std::make_unique<ScriptRunner>(*runtime_);
}

ShippedGame::~ShippedGame() {
  // Copied now because the folder outlives runtime_.
  std::string dir = runtime_->dataDir();
  runner_.reset();
  runtime_.reset();
  // With ec, a failed removal doesn't throw from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

bool ShippedGame::Line(const std::string& line) {
  LineResult r = runner_->RunLine(line);
  EXPECT_EQ(r.status, LineStatus::Ok) << line << ": " << r.message;
  return r.status == LineStatus::Ok;
}

}  // namespace trelvona
