// Secure values edited outside the game: they read as the default, are reported once,
// and keep their bytes; nothing else in either store is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/engine/log.h"
#include "platform/store/profile_stores.h"
#include "tests/services/temp_dir.h"
#include "tests/store/raw_database.h"

namespace trelvona {
namespace {

// Exercises the secure store against changes made directly in the database. Each case starts from
// values seeded through one store instance, alters rows behind its back with RawDatabase or the
// SQLite tool, and then reads them through the normal getters. The hook installed by Open appends
// each reported key to reported_, so the cases can check both how often and in what order reports
// arrive. ExpectUntouched then confirms that the damage stayed confined to the altered keys.
class Tamper : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stores = Open();
    stores->secure().SetInt("Money", 25000);
    stores->secure().SetInt("Gold", 40);
    stores->secure().SetString("SelectedCar", "Passat");
    stores->secure().SetInt("Map", 2);
    // Both stores hold "Map" and "Money" with different values, so a read that went to the wrong
    // store would show up as a wrong number.
    stores->plain().SetInt("Map", 1);
    stores->plain().SetInt("Money", 7);
  }

  // A fresh instance, as a new run of the game, with its hook recording what it hears.
  std::unique_ptr<ProfileStores> Open() {
    auto opened = ProfileStores::Open(dir_.path());
    EXPECT_TRUE(opened.stores) << *opened.error;
    // The hook captures the fixture, so the returned stores must not outlive it.
    opened.stores->secure().SetTamperHook([this](const std::string& key) { reported_.push_back(key); });
    return std::move(opened.stores);
  }

  // Everything SetUp wrote that the case did not touch still reads as written.
  void ExpectUntouched(ProfileStores& stores, const std::vector<std::string>& tamperedKeys) {
    auto touched = [&](const char* key) {
      return std::find(tamperedKeys.begin(), tamperedKeys.end(), key) != tamperedKeys.end();
    };
    // "Money" has no check here because every caller has tampered with it.
    if (!touched("Gold")) {
      EXPECT_EQ(stores.secure().GetInt("Gold"), 40);
    }
    if (!touched("SelectedCar")) {
      EXPECT_EQ(stores.secure().GetString("SelectedCar"), "Passat");
    }
    // These run unconditionally: the list names secure keys only, so plain "Money" must still be 7
    // even when secure "Money" was altered.
    EXPECT_EQ(stores.secure().GetInt("Map"), 2);
    EXPECT_EQ(stores.plain().GetInt("Map"), 1);
    EXPECT_EQ(stores.plain().GetInt("Money"), 7);
  }

  std::string db() const { return dir_.File("profile.db"); }

  testing::TempDir dir_;
  std::vector<std::string> reported_;
};

TEST_F(Tamper, FlippingAnyByteOfASealedValueReadsAsTheDefaultAndReportsOnce) {
  std::string original = *testing::RawDatabase(db()).Value("secure", "Money");
  ASSERT_GT(original.size(), 4u);
  for (size_t i = 0; i < original.size(); ++i) {
    std::string flipped = original;
    // Each pass starts from the original and flips the lowest bit of one byte, so 0x41 becomes
    // 0x40 and damage never accumulates.
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    testing::RawDatabase(db()).SetValue("secure", "Money", flipped);
    // The list outlives the pass; without clearing, the second pass would find two entries.
    reported_.clear();
    auto stores = Open();
    // Two reads with different fallbacks must each return their own, yet together produce a single
    // report.
    EXPECT_EQ(stores->secure().GetInt("Money", -5), -5) << "byte " << i;
    EXPECT_EQ(stores->secure().GetInt("Money"), 0);
    EXPECT_TRUE(stores->secure().HasKey("Money"));
    EXPECT_EQ(reported_, std::vector<std::string>{"Money"}) << "byte " << i;
    ExpectUntouched(*stores, {"Money"});
    EXPECT_TRUE(testing::RawDatabase(db()).Value("secure", "Money") == flipped) << "never silently rewritten";
  }
}

TEST_F(Tamper, ChangedTypeOrShortValueIsTampering) {
  testing::RawDatabase(db()).SetType("secure", "Money", 1);
  testing::RawDatabase(db()).SetValue("secure", "SelectedCar", "tiny");
  auto stores = Open();
  EXPECT_EQ(stores->secure().GetString("Money", "d"), "d");
  EXPECT_EQ(stores->secure().GetString("SelectedCar", "d"), "d");
  EXPECT_EQ(reported_, (std::vector<std::string>{"Money", "SelectedCar"}));
  ExpectUntouched(*stores, {"Money", "SelectedCar"});
}

TEST_F(Tamper, ValuesSwappedOrCopiedWithTheCommandLineToolDoNotOpen) {
  // The snapshot table lets both updates read the old values; Money receives Gold's bytes and Gold
  // receives Money's. Diamonds then copies Money's row, so it carries Gold's original bytes. All
  // three values are intact but sit under a key they were not written for.
  ASSERT_EQ(testing::RunSqliteTool(db(),
                                   "CREATE TEMP TABLE was AS SELECT key, value FROM secure;"
                                   "UPDATE secure SET value = (SELECT value FROM was WHERE was.key ="
                                   " CASE secure.key WHEN 'Money' THEN 'Gold' ELSE 'Money' END)"
                                   " WHERE key IN ('Money', 'Gold');"
                                   "INSERT INTO secure(key, type, value)"
                                   " SELECT 'Diamonds', type, value FROM secure WHERE key = 'Money';"),
            0);
  auto stores = Open();
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(stores->secure().GetInt("Money"), 0);
    EXPECT_EQ(stores->secure().GetInt("Gold"), 0);
    EXPECT_EQ(stores->secure().GetInt("Diamonds"), 0);
  }
  EXPECT_EQ(reported_, (std::vector<std::string>{"Money", "Gold", "Diamonds"}));
  // Diamonds is left out because SetUp never wrote it.
  ExpectUntouched(*stores, {"Money", "Gold"});
}

TEST_F(Tamper, AKeyIsReportedAgainOnlyAfterTheGameWroteItAnew) {
  auto stores = Open();
  const std::string good = *testing::RawDatabase(db()).Value("secure", "Gold");
  // The row changes while the stores are open, so the next read has to notice it without
  // reopening.
  testing::RawDatabase(db()).SetValue("secure", "Gold", *testing::RawDatabase(db()).Value("secure", "Money"));
  EXPECT_EQ(stores->secure().GetInt("Gold"), 0);
  EXPECT_EQ(stores->secure().GetInt("Gold"), 0);
  EXPECT_EQ(reported_.size(), 1u);

  // This write makes the key reportable again; the second bad value below adds a second "Gold".
  stores->secure().SetInt("Gold", 41);
  EXPECT_EQ(stores->secure().GetInt("Gold"), 41);
  testing::RawDatabase(db()).SetValue("secure", "Gold", good + "x");
  EXPECT_EQ(stores->secure().GetInt("Gold"), 0);
  EXPECT_EQ(reported_, (std::vector<std::string>{"Gold", "Gold"}));
}

TEST_F(Tamper, FailuresSeenBeforeAHookIsSetReachItWhenItIs) {
  testing::RawDatabase(db()).SetValue("secure", "Money", "garbage that is long enough to hold a nonce and a tag");
  // Opened directly because the fixture's Open would install the hook before the first read.
  auto opened = ProfileStores::Open(dir_.path());
  ASSERT_TRUE(opened.stores);
  SecureStore& secure = opened.stores->secure();
  LogCapture log;
  EXPECT_EQ(secure.GetInt("Money"), 0);
  EXPECT_EQ(secure.GetInt("Money"), 0);
  EXPECT_EQ(log.CountContaining("\"Money\""), 1) << "one log line per key, not per read";
  secure.SetTamperHook([this](const std::string& key) { reported_.push_back(key); });
  EXPECT_EQ(secure.GetInt("Money"), 0);
  EXPECT_EQ(reported_, std::vector<std::string>{"Money"});
}

}  // namespace
}  // namespace trelvona
