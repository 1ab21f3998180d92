// The window console runs lines through the script interpreter against the real game.
#include "app/window/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"

using namespace trelvona;

TEST(Console, LinesRunAgainstTheGameAndKeepTheirResults) {
  RuntimeOptions options;
  options.dataDir =
      (std::filesystem::temp_directory_path() / ("trelvona-console-" + std::to_string(::getpid()))).string();
  {
    // The inner block destroys the runtime, runner and console before the data directory they use
    // is deleted below.
    GameRuntime runtime(options);
    std::string error;
    ASSERT_TRUE(runtime.Open(error)) << error;
    ScriptRunner runner(runtime);
    Console console(runner);
    // A blank line yields no entry and leaves no trace in the history, which is why the count
    // further down is four after five submissions.
    EXPECT_EQ(console.Submit("   "), nullptr);
    ASSERT_NE(console.Submit("scene 0"), nullptr);
    const Console::Entry* e = console.Submit("print $scene.buildIndex");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->failed);
    EXPECT_NE(e->result.find("0"), std::string::npos);
    // A failed expectation still returns an entry, with its failed flag set, as an unknown command
    // does.
    e = console.Submit("expect $scene.buildIndex == 2");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->failed);
    e = console.Submit("frobnicate");
    EXPECT_TRUE(e->failed);
    EXPECT_EQ(console.history().size(), 4u);
    // Recall counts back from the newest line, so 3 is the oldest of the four and 4, one past the
    // end, gives an empty string.
    EXPECT_EQ(console.Recall(0), "frobnicate");
    EXPECT_EQ(console.Recall(3), "scene 0");
    EXPECT_EQ(console.Recall(4), "");
  }
  std::filesystem::remove_all(options.dataDir);
}
