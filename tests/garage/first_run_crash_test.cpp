// The first start of the garage killed after each of its saved writes in turn: the start
// grant is in the profile together with the flag that says it was paid, or neither is,
// so the next start pays it exactly once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/engine/log.h"
#include "platform/store/store_database.h"
#include "tests/garage/garage_fixture.h"

namespace trelvona {
namespace {

class FirstRunCrash : public GarageFixture {
 protected:
  // Runs the first start in a child that dies right after its `killAt`-th commit; true
  // when the start ran to its end without getting there.
  bool StartKilledAfterCommit(int killAt) {
    pid_t child = ::fork();
    if (child == 0) {
      LogCapture quiet;
      auto opened = ProfileStores::Open(dir);
      if (!opened.stores) ::_exit(3);
      stores = std::move(opened.stores);
      engine.SetService<SecureStore>(&stores->secure());
      engine.SetService<PlainStore>(&stores->plain());
      int commits = 0;
      stores->database().SetWriteListener([&](bool ok, const std::string&) {
        if (ok && ++commits == killAt) ::_exit(9);
      });
      OpenGarage();
      ::_exit(::testing::Test::HasFailure() ? 4 : 0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 9)) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(FirstRunCrash, AStartKilledAfterAnyCommitLeavesTheGrantWithItsFlagOrNeither) {
  stores.reset();
  struct Outcome {
    int killAt, firstCar, money, gold;
  };
  std::vector<Outcome> outcomes;
  bool completed = false;
  for (int killAt = 1; !completed && killAt < 100; ++killAt) {
    std::filesystem::remove_all(dir);
    completed = StartKilledAfterCommit(killAt);
    auto opened = ProfileStores::Open(dir);
    ASSERT_TRUE(opened.stores);
    SecureStore& s = opened.stores->secure();
    outcomes.push_back({killAt, s.GetInt("FirstCar"), s.GetInt("Money"), s.GetInt("Gold")});
  }
  ASSERT_TRUE(completed) << "the first start commits fewer than 100 times";
  RecordProperty("killPoints", static_cast<int>(outcomes.size()) - 1);
  const Outcome& whole = outcomes.back();
  ASSERT_EQ(whole.firstCar, 1);
  ASSERT_GT(whole.money, 0);
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE("killed after commit " + std::to_string(o.killAt));
    if (o.firstCar == 1) {
      EXPECT_EQ(o.money, whole.money);
      EXPECT_EQ(o.gold, whole.gold);
    } else {
      EXPECT_EQ(o.money, 0) << "paid, but the next start would pay again";
      EXPECT_EQ(o.gold, 0);
    }
  }
}

}  // namespace
}  // namespace trelvona
