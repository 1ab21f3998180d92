// What the stores do with a data directory or files they cannot use as they are.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>

#include "platform/engine/log.h"
#include "platform/store/profile_stores.h"
#include "tests/services/temp_dir.h"
#include "tests/store/raw_database.h"

namespace trelvona {
namespace {

namespace fs = std::filesystem;

// Files named "<prefix>.corrupt-yyyymmdd-hhmmss", with an optional "-n" after.
std::vector<fs::path> AsideFiles(const std::string& dir, const std::string& prefix) {
  // This is a pattern, not text to compare: 'd' stands for one digit and the hyphen for itself,
  // fifteen characters in all. "12345678-123456" fits it.
  const std::string stamp = "dddddddd-dddddd";
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::string head = prefix + ".corrupt-";
    // The size test guarantees at least fifteen characters after the head, so rest[i] in the loop
    // below stays in range.
    if (name.rfind(head, 0) != 0 || name.size() < head.size() + stamp.size()) continue;
    std::string rest = name.substr(head.size());
    bool matches = true;
    for (size_t i = 0; i < stamp.size(); ++i) {
      // isdigit takes an int that must fit an unsigned char; a negative char from a non-ASCII file
      // name would be undefined behaviour without the cast.
      matches &= stamp[i] == 'd' ? std::isdigit(static_cast<unsigned char>(rest[i])) != 0 : rest[i] == stamp[i];
    }
    std::string tail = rest.substr(stamp.size());
    // The tail is empty or a hyphen with at least one digit after it: "-2" passes, "-" alone fails
    // the size test and "-2x" fails on its 'x'.
    matches &= tail.empty() ||
               (tail.size() > 1 && tail[0] == '-' && tail.find_first_not_of("0123456789", 1) == std::string::npos);
    if (matches) found.push_back(entry.path());
  }
  return found;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Needs an existing file. Opening for both reading and writing keeps the bytes around the patch,
// where opening for writing alone would empty the file first.
void Overwrite(const fs::path& path, std::streamoff at, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A profile with enough rows to span several pages, closed so its WAL is folded back in.
void WriteProfile(const std::string& dir) {
  auto opened = ProfileStores::Open(dir);
  ASSERT_TRUE(opened.stores) << *opened.error;
  // The values alone come to 300 * 40 = 12000 bytes, and the key texts add 1690 more, so the rows
  // reach well beyond the first 4096 bytes that GarbledPages leaves alone.
  for (int i = 0; i < 300; ++i) opened.stores->plain().SetString("Key" + std::to_string(i), std::string(40, 'v'));
  opened.stores->secure().SetInt("Money", 999);
}

// One way to spoil a data directory. The name becomes part of the test's name, where gtest accepts
// only letters, digits and underscores.
struct BadDatabase {
  const char* name;
  std::function<void(const std::string& dir)> make;
};

class BadDatabaseFile : public ::testing::TestWithParam<BadDatabase> {};

// Runs once for each case below. The bad file must survive byte for byte under another name, and
// the store that replaces it must hold values across a further open.
TEST_P(BadDatabaseFile, IsMovedAsideAndAFreshStoreStarts) {
  testing::TempDir dir;
  GetParam().make(dir.path());
  fs::path db = dir.File("profile.db");
  // Read before Open, because afterwards the file under this name is the fresh database.
  std::string before = ReadFile(db);

  LogCapture log;
  auto opened = ProfileStores::Open(dir.path());
  ASSERT_TRUE(opened.stores) << *opened.error;

  std::vector<fs::path> aside = AsideFiles(dir.path(), "profile.db");
  ASSERT_EQ(aside.size(), 1u);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files, which are binary and
  // thousands of bytes long.
  EXPECT_TRUE(ReadFile(aside[0]) == before) << "the bad file must be kept as it was";
  bool named = false;
  for (const LogLine& line : log.Lines()) {
    // All three conditions must hold for the same line, so a path logged at another level does not
    // count.
    named |= line.level == LogLevel::Error && line.text.find(db.string()) != std::string::npos &&
             line.text.find(aside[0].string()) != std::string::npos;
  }
  EXPECT_TRUE(named) << "an error line names the database and where it went";

  // Two of the cases had stored 999 here, so 0 shows that nothing was carried over from the bad
  // file.
  EXPECT_EQ(opened.stores->secure().GetInt("Money"), 0);
  opened.stores->secure().SetInt("Money", 5);
  opened.stores->plain().SetInt("FPS", 60);
  // Closes the first instance, so the values read below come from the file and not from memory.
  opened.stores.reset();
  auto again = ProfileStores::Open(dir.path());
  ASSERT_TRUE(again.stores);
  EXPECT_EQ(again.stores->secure().GetInt("Money"), 5);
  EXPECT_EQ(again.stores->plain().GetInt("FPS"), 60);
  // Still one: the second Open found the fresh database usable and did not move it.
  EXPECT_EQ(AsideFiles(dir.path(), "profile.db").size(), 1u) << "a good file is left where it is";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDatabaseFile,
                         ::testing::Values(BadDatabase{"PlainText",
                                                       [](const std::string& dir) {
                                                         // The unnamed stream is destroyed at the end of the
                                                         // statement, which flushes and closes the file
                                                         // before Open looks at it.
                                                         std::ofstream(dir + "/profile.db")
                                                             << std::string(5000, 't') << "not a database";
                                                       }},
                                           BadDatabase{"BrokenHeader",
                                                       [](const std::string& dir) {
                                                         WriteProfile(dir);
                                                         // A SQLite file begins with "SQLite format 3" and a
                                                         // zero byte. These fifteen characters change just
                                                         // the '3', and the rest of the profile stays intact.
                                                         Overwrite(dir + "/profile.db", 0, "SQLite format 9");
                                                       }},
                                           BadDatabase{"GarbledPages",
                                                       [](const std::string& dir) {
                                                         WriteProfile(dir);
                                                         // The first 4096 bytes, with the file header, stay
                                                         // valid. The damage covers bytes 4096 to 12287, so
                                                         // the file still looks like a database until its
                                                         // later content is read.
                                                         Overwrite(dir + "/profile.db", 4096,
                                                                   std::string(8192, '\xAB'));
                                                       }},
                                           BadDatabase{"ForeignLayout",
                                                       [](const std::string& dir) {
                                                         // A sound SQLite file with a table of the expected
                                                         // name but other columns: there is no key or value
                                                         // column in it.
                                                         testing::RawDatabase raw(dir + "/profile.db");
                                                         raw.Exec("CREATE TABLE secure(name TEXT, amount INTEGER)");
                                                       }}),
                         [](const ::testing::TestParamInfo<BadDatabase>& param) { return param.param.name; });

// The rounds can fall within the same second and so get the same stamp. A later file must then
// take another name instead of replacing an earlier one.
TEST(BadFiles, EachBadDatabaseGetsItsOwnAsideName) {
  testing::TempDir dir;
  LogCapture log;
  for (int round = 0; round < 3; ++round) {
    // Truncation replaces the good database that the previous round left behind. That round's
    // stores were closed when its loop body ended.
    std::ofstream(dir.File("profile.db"), std::ios::trunc) << "garbage " << round << std::string(4000, '#');
    auto opened = ProfileStores::Open(dir.path());
    ASSERT_TRUE(opened.stores) << *opened.error;
  }
  EXPECT_EQ(AsideFiles(dir.path(), "profile.db").size(), 3u);
}

TEST(BadFiles, AMissingDataDirectoryIsCreated) {
  testing::TempDir dir;
  std::string nested = dir.File("a/b/trelvona");
  auto opened = ProfileStores::Open(nested);
  ASSERT_TRUE(opened.stores) << *opened.error;
  opened.stores->secure().SetInt("Gold", 3);
  EXPECT_TRUE(fs::is_regular_file(nested + "/profile.db"));
  EXPECT_TRUE(fs::is_regular_file(nested + "/device.key"));
}

// Tests run as root, so every case fails for a reason permission bits cannot wave away.
TEST(BadFiles, AnUnusableDataDirectoryIsRefusedWithItsName) {
  testing::TempDir dir;
  dir.Write("plainfile", "x");
  fs::create_directories(dir.File("dbisdir/profile.db"));
  fs::create_directories(dir.File("keyisdir/device.key"));
  // In order: a path below a regular file, a regular file itself, a directory whose profile.db is
  // a directory, and one whose device.key is a directory.
  const std::string cases[] = {dir.File("plainfile/data"), dir.File("plainfile"), dir.File("dbisdir"),
                               dir.File("keyisdir")};
  for (const std::string& path : cases) {
    auto opened = ProfileStores::Open(path);
    EXPECT_FALSE(opened.stores) << path;
    ASSERT_TRUE(opened.error) << path;
    // The message must hold the directory that was asked for, also in the last two cases, where
    // the obstacle lies inside it.
    EXPECT_NE(opened.error->find(path), std::string::npos) << *opened.error;
  }
  EXPECT_TRUE(fs::is_directory(dir.File("dbisdir/profile.db"))) << "nothing is removed to make room";
}

// With sealed values in the profile the key and the database go aside together
// (profile_guard_test); without any, only the damaged key is moved and a new one made.
TEST(BadFiles, ADamagedDeviceKeyOfAProfileWithoutSealedValuesIsMovedAside) {
  testing::TempDir dir;
  {
    auto opened = ProfileStores::Open(dir.path());
    ASSERT_TRUE(opened.stores);
    // Only a plain value is written, so nothing in the database depends on the key. The inner
    // block closes the store before the key file is changed.
    opened.stores->plain().SetInt("FPS", 30);
  }
  // Five bytes, where a device key file has 32.
  dir.Write("device.key", "short");
  LogCapture log;
  auto opened = ProfileStores::Open(dir.path());
  ASSERT_TRUE(opened.stores) << *opened.error;
  std::vector<fs::path> aside = AsideFiles(dir.path(), "device.key");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), "short");
  EXPECT_TRUE(log.Contains(aside[0].string()));
  // Nothing of the profile was lost, so the move shows in the log but gives no notice.
  EXPECT_TRUE(opened.notices.empty());
  EXPECT_EQ(opened.stores->plain().GetInt("FPS"), 30);
  // A sealed value can be written and read again, so a working key has taken the damaged one's
  // place.
  opened.stores->secure().SetInt("Money", 5);
  EXPECT_EQ(opened.stores->secure().GetInt("Money"), 5);
}

}  // namespace
}  // namespace trelvona
