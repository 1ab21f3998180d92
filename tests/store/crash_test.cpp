// A writer killed at random moments: every value it was told was stored is there when
// the store opens again, and the store opens cleanly each time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/store/profile_stores.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

// Runs in the forked child: counts up from `first` in both stores and reports each value
// once both writes have returned. Never returns; the parent kills it.
[[noreturn]] void CountUp(const std::string& dir, int first, int reportFd) {
  auto opened = ProfileStores::Open(dir);
  if (!opened.stores) ::_exit(3);
  for (int value = first;; ++value) {
    opened.stores->secure().SetInt("Money", value);
    opened.stores->plain().SetInt("PlayGameCount", value);
    if (::write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(4);
  }
}

TEST(StoreCrash, AKilledWriterLosesNothingItReported) {
  testing::TempDir dir;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int lastReported = 0;
  int next = 1;
  int roundsWithReports = 0;
  constexpr int kRounds = 60;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      CountUp(dir.path(), next, fds[1]);
    }
    ::close(fds[1]);
    // Most rounds kill the writer in the middle of its writes; every fifth one may also
    // catch it opening the store.
    int value = 0;
    bool reported = false;
    if (round % 5 != 0) {
      ASSERT_EQ(::read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
      lastReported = std::max(lastReported, value);
      reported = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);

    while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
      lastReported = std::max(lastReported, value);
      reported = true;
    }
    ::close(fds[0]);
    roundsWithReports += reported;

    auto opened = ProfileStores::Open(dir.path());
    ASSERT_TRUE(opened.stores) << *opened.error;
    std::vector<std::string> tampered;
    opened.stores->secure().SetTamperHook([&](const std::string& key) { tampered.push_back(key); });
    int money = opened.stores->secure().GetInt("Money");
    int count = opened.stores->plain().GetInt("PlayGameCount");
    ASSERT_GE(money, lastReported) << "round " << round;
    ASSERT_GE(count, lastReported) << "round " << round;
    ASSERT_TRUE(tampered.empty()) << "round " << round;
    // The write that was under way may have landed without being reported; go on past it.
    next = std::max({lastReported, money, count}) + 1;
  }
  RecordProperty("valuesWritten", lastReported);
  EXPECT_GE(roundsWithReports, kRounds * 4 / 5);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace trelvona
