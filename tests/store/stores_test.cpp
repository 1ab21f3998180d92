// The operations of both stores, on the real SQLite file in a temporary directory.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/engine/log.h"
#include "platform/store/profile_stores.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

// Uses EXPECT because ASSERT needs a function that returns void. The message, which dereferences
// the error, is evaluated only when there is one.
std::unique_ptr<ProfileStores> OpenOrFail(const std::string& dir) {
  ProfileStores::Opened opened = ProfileStores::Open(dir);
  EXPECT_FALSE(opened.error) << *opened.error;
  return std::move(opened.stores);
}

// Chooses the store by type. With a plain if, both returns would have to compile for each type,
// and one of them has the wrong reference type.
template <class Store>
Store& Pick(ProfileStores& stores) {
  if constexpr (std::is_same_v<Store, SecureStore>) {
    return stores.secure();
  } else {
    return stores.plain();
  }
}

// Each typed test gets a new directory with a profile open in it, and runs once per store type.
template <class Store>
class BothStores : public ::testing::Test {
 protected:
  Store& store() { return Pick<Store>(*stores_); }
  void Reopen() {
    // The old instance must be closed before the new one opens, so that what is read next comes
    // from the file.
    stores_.reset();
    stores_ = OpenOrFail(dir_.path());
  }
  testing::TempDir dir_;
  // Declared after dir_ because its initializer uses the path, and members are destroyed in
  // reverse order, so the stores close before the directory object goes.
  std::unique_ptr<ProfileStores> stores_ = OpenOrFail(dir_.path());
};
using StoreTypes = ::testing::Types<SecureStore, PlainStore>;
TYPED_TEST_SUITE(BothStores, StoreTypes);

// The reads with defaults come first, so the HasKey checks also show that reading does not create
// the key.
TYPED_TEST(BothStores, MissingKeyReadsTheCallersDefault) {
  auto& s = this->store();
  EXPECT_EQ(s.GetInt("Money"), 0);
  EXPECT_EQ(s.GetInt("Money", 42), 42);
  EXPECT_EQ(s.GetString("SelectedCar"), "");
  EXPECT_EQ(s.GetString("SelectedCar", "Passat"), "Passat");
  EXPECT_FALSE(s.HasKey("Money"));
  EXPECT_FALSE(s.TypeOf("Money"));
}

TYPED_TEST(BothStores, IntegersRoundTripAcrossTheWholeRange) {
  auto& s = this->store();
  // 0x01020304 has four different bytes, so a wrong byte order would show. The default of 7 is not
  // in the list and cannot pass for a stored value.
  for (int value : {0, 1, -1, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 0x01020304, -123456789}) {
    s.SetInt("Money", value);
    EXPECT_EQ(s.GetInt("Money", 7), value);
    EXPECT_TRUE(s.HasKey("Money"));
    EXPECT_EQ(s.TypeOf("Money"), StoredType::Int);
  }
}

TYPED_TEST(BothStores, StringsRoundTripByteForByte) {
  auto& s = this->store();
  // The explicit length of 12 covers 8 letters, the zero byte and 3 more; without it the string
  // would end after "embedded". The default used below is not among the cases, so a stored empty
  // string is told apart from a missing one.
  const std::string cases[] = {
      "",
      "Passat",
      "Odaya Girildi. Şoför İğdır'da ığıl ığıl çÇöÖüÜğĞ",
      "日本語のテキスト",
      "emoji \xF0\x9F\x9A\x97 car",
      std::string("embedded\0nul", 12),
      std::string(20000, 'x'),
  };
  for (const std::string& value : cases) {
    s.SetString("PlayerName", value);
    EXPECT_EQ(s.GetString("PlayerName", "default"), value);
    EXPECT_EQ(s.TypeOf("PlayerName"), StoredType::String);
  }
}

TYPED_TEST(BothStores, KeysAreTakenLiterallyWhateverTheyContain) {
  auto& s = this->store();
  // The last two keys agree up to their zero byte, so a store that cut keys there would mix them
  // up. The empty string is a key like the others.
  const std::string keys[] = {
      "Robert'); DROP TABLE secure; DROP TABLE plain;--",
      "a\"quoted\"key",
      "semi;colon;",
      "' OR '1'='1",
      "%_wildcards*?",
      "",
      "key with spaces",
      "Güzel Şehir",
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
  };
  int value = 100;
  // All ten keys are written, with 100 to 109, before the first is read, so a key that overwrote
  // another is found.
  for (const std::string& key : keys) s.SetInt(key, value++);
  value = 100;
  for (const std::string& key : keys) EXPECT_EQ(s.GetInt(key), value++) << key;
  EXPECT_FALSE(s.HasKey("anything"));
  // Run as SQL text, this key would match every row, so another key has to survive the delete.
  s.DeleteKey("' OR '1'='1");
  EXPECT_FALSE(s.HasKey("' OR '1'='1"));
  EXPECT_TRUE(s.HasKey("semi;colon;"));
}

// One key holds one value of one type. Reading it as the other type gives the caller's default,
// not a conversion.
TYPED_TEST(BothStores, WritingTheOtherTypeReplacesTheValue) {
  auto& s = this->store();
  s.SetInt("GameMode", 5);
  s.SetString("GameMode", "Parking");
  EXPECT_EQ(s.TypeOf("GameMode"), StoredType::String);
  EXPECT_EQ(s.GetString("GameMode"), "Parking");
  EXPECT_EQ(s.GetInt("GameMode", -1), -1);
  s.SetInt("GameMode", 3);
  EXPECT_EQ(s.GetString("GameMode", "none"), "none");
  EXPECT_EQ(s.GetInt("GameMode"), 3);
}

TYPED_TEST(BothStores, DeleteKeyRemovesOnlyThatKey) {
  auto& s = this->store();
  s.SetString("SelectedCar", "Passat");
  s.SetInt("Money", 10);
  s.DeleteKey("SelectedCar");
  // Deleting a key that was never written must do nothing.
  s.DeleteKey("NeverWritten");
  EXPECT_FALSE(s.HasKey("SelectedCar"));
  EXPECT_EQ(s.GetString("SelectedCar"), "");
  EXPECT_EQ(s.GetInt("Money"), 10);
}

TYPED_TEST(BothStores, ReopeningReadsWhatWasWritten) {
  this->store().SetInt("Money", 1500);
  this->store().SetString("SelectedCar", "Şahin");
  // A delete has to last across a reopen just as a write does.
  this->store().SetInt("Deleted", 1);
  this->store().DeleteKey("Deleted");
  this->Reopen();
  EXPECT_EQ(this->store().GetInt("Money"), 1500);
  EXPECT_EQ(this->store().GetString("SelectedCar"), "Şahin");
  EXPECT_FALSE(this->store().HasKey("Deleted"));
}

// Both instances stay open on one file. Each has read the key before the other changes it, so an
// instance answering from an old copy would be one round behind: 0 instead of 1 in the second
// round.
TYPED_TEST(BothStores, AWriteIsWhatAnotherInstanceReadsNext) {
  std::unique_ptr<ProfileStores> other = OpenOrFail(this->dir_.path());
  auto& mine = this->store();
  auto& theirs = Pick<TypeParam>(*other);
  for (int i = 0; i < 3; ++i) {
    mine.SetInt("Gold", i);
    EXPECT_EQ(theirs.GetInt("Gold", -1), i);
    theirs.SetString("GameMode", "Drift" + std::to_string(i));
    EXPECT_EQ(mine.GetString("GameMode"), "Drift" + std::to_string(i));
  }
  theirs.DeleteKey("Gold");
  EXPECT_FALSE(mine.HasKey("Gold"));
}

// The same key holds 2 in one store and 1 in the other, so a read or delete that reached the wrong
// table would show.
TEST(ProfileStores, TheTwoStoresAreSeparateNameSpaces) {
  testing::TempDir dir;
  auto stores = OpenOrFail(dir.path());
  stores->secure().SetInt("Map", 2);
  stores->plain().SetInt("Map", 1);
  EXPECT_EQ(stores->secure().GetInt("Map"), 2);
  EXPECT_EQ(stores->plain().GetInt("Map"), 1);
  stores->plain().DeleteKey("Map");
  EXPECT_EQ(stores->secure().GetInt("Map"), 2);
  EXPECT_FALSE(stores->plain().HasKey("Map"));
  stores->secure().SetString("OnlySecure", "x");
  EXPECT_FALSE(stores->plain().HasKey("OnlySecure"));
}

// A missing file gives an empty string, so the sum of database and WAL below works whether or not
// the WAL exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The secure values must not sit in the file in clear, nor reach the log; the plain
// ones are meant to be readable.
TEST(ProfileStores, SecureValuesAreNeitherStoredNorLoggedInClear) {
  testing::TempDir dir;
  const std::string secret = "SecretCarNameNobodyShouldSee";
  LogCapture log;
  {
    auto stores = OpenOrFail(dir.path());
    stores->secure().SetString("SelectedCar", secret);
    stores->plain().SetString("RoomName", "PlainRoomNameForAll");
    EXPECT_EQ(stores->secure().GetString("SelectedCar"), secret);
    // The stores are still open, so new rows may be in the WAL and not yet in the main file; both
    // are searched.
    std::string onDisk = ReadFile(dir.File("profile.db")) + ReadFile(dir.File("profile.db-wal"));
    EXPECT_EQ(onDisk.find(secret), std::string::npos);
    // Finding the plain value proves that the search looks where values are written. Without it,
    // not finding the secret would prove little.
    EXPECT_NE(onDisk.find("PlainRoomNameForAll"), std::string::npos);
  }
  // Checked after the stores have closed, so lines logged while closing are covered too.
  EXPECT_FALSE(log.Contains(secret));
  std::filesystem::perms perms = std::filesystem::status(dir.File("device.key")).permissions();
  // Exactly read and write for the owner, mode 0600: a missing bit fails as well as an extra one.
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::file_size(dir.File("device.key")), 32u);
}

}  // namespace
}  // namespace trelvona
