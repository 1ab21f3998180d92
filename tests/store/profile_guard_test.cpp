// A profile is never silently reset or overwritten: a key that does not open it keeps it
// aside whole, rows changed behind the game's back are seen, and writes the disk refuses
// are kept, reported and saved later.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/engine/log.h"
#include "platform/store/profile_stores.h"
#include "platform/store/store_database.h"
#include "tests/services/temp_dir.h"
#include "tests/store/raw_database.h"

namespace trelvona {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so tests that care about existence check it separately.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only directories count; a regular file with the same prefix is passed over.
std::vector<fs::path> KeptFolders(const std::string& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_directory() && entry.path().filename().string().rfind("profile-kept-", 0) == 0)
      found.push_back(entry.path());
  return found;
}

// A profile with money in it, closed again.
void WriteProfile(const std::string& dir, int money) {
  // The stores close when this function returns, so callers can then copy, compare or edit the
  // files.
  auto opened = ProfileStores::Open(dir);
  ASSERT_TRUE(opened.stores) << *opened.error;
  opened.stores->secure().SetInt("Money", money);
  opened.stores->secure().SetInt("FirstCar", 1);
  opened.stores->plain().SetInt("FPS", 30);
}

// Each case spoils the key in another way and expects the same result: one folder with the old
// files, one notice that names it, and an empty profile in their place.
TEST(ProfileGuard, AKeyThatCannotOpenTheProfileKeepsDatabaseAndKeyAsideUntouched) {
  struct Case {
    const char* what;
    std::function<void(testing::TempDir&)> breakKey;
    bool keyKept;  // the key file that was there goes into the folder with the database
  };
  const Case cases[] = {
      {"missing key", [](testing::TempDir& d) { fs::remove(d.File("device.key")); }, false},
      {"damaged key", [](testing::TempDir& d) { d.Write("device.key", "short"); }, true},
      {"another profile's key",
       [](testing::TempDir& d) {
         // A second profile supplies a key that is well formed but did not seal this data, so
         // checking the key file alone cannot reveal the mismatch.
         testing::TempDir other;
         WriteProfile(other.path(), 1);
         // WriteProfile has already made a device.key in the target; without overwrite_existing
         // the copy would throw.
         fs::copy_file(other.File("device.key"), d.File("device.key"), fs::copy_options::overwrite_existing);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    WriteProfile(dir.path(), 91600);
    c.breakKey(dir);
    // Taken after the key is spoiled and before Open, so it is exactly what Open finds.
    std::string database = ReadFile(dir.File("profile.db"));
    std::string key = c.keyKept ? ReadFile(dir.File("device.key")) : "";

    LogCapture log;
    auto opened = ProfileStores::Open(dir.path());
    ASSERT_TRUE(opened.stores) << *opened.error;
    std::vector<fs::path> kept = KeptFolders(dir.path());
    ASSERT_EQ(kept.size(), 1u);
    // Asserted rather than expected, because the next line indexes the vector.
    ASSERT_EQ(opened.notices.size(), 1u);
    EXPECT_NE(opened.notices[0].find(kept[0].string()), std::string::npos) << opened.notices[0];
    EXPECT_TRUE(log.Contains(kept[0].string()));

    // A fresh profile, and no value of it is reported as tampered.
    std::vector<std::string> tampered;
    // Set before the first read, so that a complaint about any value read below is caught.
    opened.stores->secure().SetTamperHook([&](const std::string& k) { tampered.push_back(k); });
    EXPECT_EQ(opened.stores->secure().GetInt("Money"), 0);
    EXPECT_FALSE(opened.stores->secure().HasKey("FirstCar")) << "the garage would seed a fresh profile";
    EXPECT_TRUE(tampered.empty());
    // Writing to the new profile before comparing shows that its writes do not reach the kept
    // database.
    opened.stores->secure().SetInt("Money", 5000);
    opened.stores.reset();

    // The kept files are exactly as they were, and with the right key they open as before.
    EXPECT_EQ(ReadFile(kept[0] / "profile.db"), database);
    // For the missing key the folder must hold no device.key at all: a newly made one there would
    // look like the key that belongs to the database.
    EXPECT_EQ(fs::exists(kept[0] / "device.key"), c.keyKept);
    if (c.keyKept) {
      EXPECT_EQ(ReadFile(kept[0] / "device.key"), key);
    }
  }
}

// Follows the way back: the key is removed, an Open moves the database into a folder, and the
// saved key is put beside it.
TEST(ProfileGuard, TheRightKeyBroughtBackOpensTheKeptProfileWhole) {
  testing::TempDir dir;
  WriteProfile(dir.path(), 91600);
  std::string key = ReadFile(dir.File("device.key"));
  fs::remove(dir.File("device.key"));
  // The temporary result is destroyed at the end of the statement, so this store is closed before
  // the kept folder is touched.
  ASSERT_TRUE(ProfileStores::Open(dir.path()).stores);
  fs::path kept = KeptFolders(dir.path()).at(0);
  std::ofstream(kept / "device.key", std::ios::binary) << key;
  // The kept folder holds profile.db and device.key under their usual names, so it can be opened
  // as a data directory itself.
  auto restored = ProfileStores::Open(kept);
  ASSERT_TRUE(restored.stores);
  EXPECT_TRUE(restored.notices.empty());
  EXPECT_EQ(restored.stores->secure().GetInt("Money"), 91600);
  EXPECT_EQ(restored.stores->plain().GetInt("FPS"), 30);
}

// In every case the key is right and only the rows are wrong. The next Open must say so once,
// leave the files in place and be silent the time after.
TEST(ProfileGuard, RowsChangedOutsideTheGameAreReportedOnce) {
  struct Case {
    const char* what;
    std::function<void(testing::RawDatabase&, const std::string& oldMoney)> edit;
  };
  const Case cases[] = {
      {"Money row deleted",
       [](testing::RawDatabase& db, const std::string&) { db.Exec("DELETE FROM secure WHERE key = 'Money'"); }},
      {"Money renamed", [](testing::RawDatabase& db,
                           const std::string&) { db.Exec("UPDATE secure SET key = 'Money2' WHERE key = 'Money'"); }},
      {"older sealed Money written back",
       [](testing::RawDatabase& db, const std::string& oldMoney) { db.SetValue("secure", "Money", oldMoney); }},
      {"digest deleted", [](testing::RawDatabase& db, const std::string&) { db.Exec("DELETE FROM digest"); }},
      {"digest edited",
       [](testing::RawDatabase& db, const std::string&) { db.Exec("UPDATE digest SET value = x'00'"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    WriteProfile(dir.path(), 1000);
    // Keeps the sealed bytes of 1000 before 91600 replaces them. The profile itself wrote them for
    // this very key, so putting them back is a replay and not a malformed value.
    std::string oldMoney = *testing::RawDatabase(dir.File("profile.db")).Value("secure", "Money");
    WriteProfile(dir.path(), 91600);
    {
      // The block closes this connection before the store opens the file.
      testing::RawDatabase db(dir.File("profile.db"));
      c.edit(db, oldMoney);
    }
    LogCapture log;
    auto first = ProfileStores::Open(dir.path());
    ASSERT_TRUE(first.stores);
    ASSERT_EQ(first.notices.size(), 1u);
    EXPECT_NE(first.notices[0].find("changed outside the game"), std::string::npos) << first.notices[0];
    EXPECT_TRUE(KeptFolders(dir.path()).empty()) << "the key opens the profile: nothing is moved";
    EXPECT_EQ(first.stores->plain().GetInt("FPS"), 30);
    first.stores.reset();
    // The second Open finds no mismatch, so the first one must have left the digest agreeing with
    // the rows as they now are.
    EXPECT_TRUE(ProfileStores::Open(dir.path()).notices.empty()) << "reported once";
  }
}

// The counterpart of the test above: the store's own inserts, overwrites and deletes must not be
// taken for outside changes.
TEST(ProfileGuard, WritesOfTheGameAndOfPlainValuesKeepTheDigestWhole) {
  testing::TempDir dir;
  {
    auto opened = ProfileStores::Open(dir.path());
    // i % 7 gives Key0 to Key6, so the first seven writes insert and the other 43 overwrite. Key3,
    // for example, is written seven times and then deleted.
    for (int i = 0; i < 50; ++i) opened.stores->secure().SetInt("Key" + std::to_string(i % 7), i);
    opened.stores->secure().DeleteKey("Key3");
    opened.stores->secure().SetString("SelectedCar", "Passat");
  }
  // The plain table is the player's to edit.
  testing::RawDatabase(dir.File("profile.db")).Exec("UPDATE plain SET value = 1");
  auto opened = ProfileStores::Open(dir.path());
  // The message is evaluated only when the expectation fails, so at(0) is not called on an empty
  // vector.
  EXPECT_TRUE(opened.notices.empty()) << opened.notices.at(0);
}

// Two processes race to create the database and key. Twenty rounds give the unlucky orderings a
// chance to occur.
TEST(ProfileGuard, TwoGamesStartingTogetherOnAFreshProfileShareOneKey) {
  for (int round = 0; round < 20; ++round) {
    testing::TempDir dir;
    // The pipe is a starting gate on which both children block in read. End of file arrives only
    // when no process holds the write end, so each child has to close its own copy as well.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      // The children leave through _exit, so destructors such as that of dir run in the parent
      // alone.
      children[i] = ::fork();
      ASSERT_GE(children[i], 0);
      if (children[i] == 0) {
        ::close(go[1]);
        char byte;
        if (::read(go[0], &byte, 1) < 0) ::_exit(5);  // returns when the parent closes its end
        auto opened = ProfileStores::Open(dir.path());
        // A notice counts as a failure too: on a fresh profile it would mean that one game took
        // the other's files for damaged or foreign ones.
        if (!opened.stores || !opened.notices.empty()) {
          // Printed directly because a gtest failure recorded in the child would not reach the
          // parent, which sees just the exit status.
          std::fprintf(stderr, "%s\n", opened.stores ? opened.notices[0].c_str() : opened.error->c_str());
          ::_exit(3);
        }
        // _exit follows without closing the store, so the value must be stored by the time SetInt
        // returns. Different keys keep one child's write from hiding the other's.
        opened.stores->secure().SetInt("Game" + std::to_string(i), 100 + i);
        ::_exit(0);
      }
    }
    ::close(go[0]);
    ::close(go[1]);  // both start at once
    // Both children must be gone before the profile is judged.
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << " status " << status;
    }
    auto opened = ProfileStores::Open(dir.path());
    ASSERT_TRUE(opened.stores);
    EXPECT_TRUE(opened.notices.empty()) << "round " << round;
    // If the children had sealed with different keys, at most one of the two values would open
    // with the key left on disk.
    std::vector<std::string> tampered;
    opened.stores->secure().SetTamperHook([&](const std::string& k) { tampered.push_back(k); });
    EXPECT_EQ(opened.stores->secure().GetInt("Game0"), 100) << "round " << round;
    EXPECT_EQ(opened.stores->secure().GetInt("Game1"), 101) << "round " << round;
    EXPECT_TRUE(tampered.empty()) << "round " << round;
    EXPECT_TRUE(KeptFolders(dir.path()).empty()) << "round " << round;
  }
}

// In a forked child: fills the store until the file system or the file-size limit stops
// it, and checks that nothing the game wrote is forgotten. Exit 0 when it all held; the
// parent looks at what reached the disk.
[[noreturn]] void FillUntilRefused(const std::string& dir, const std::function<void()>& makeRoom) {
  // The exit codes name the step that failed: 10 no store, 11 no write refused, 12 a value not
  // read back, 13 nothing marked unsaved, 14 the retry failed or no success was heard after it.
  auto opened = ProfileStores::Open(dir);
  if (!opened.stores) ::_exit(10);
  StoreDatabase& db = opened.stores->database();
  int failures = 0, successesAfter = 0;
  // Successes before the first failure are ignored. After it they are counted, which shows that
  // the listener also hears about the recovery.
  db.SetWriteListener([&](bool ok, const std::string&) { ok ? (failures ? ++successesAfter : 0) : ++failures; });
  std::string filler(4000, 'x');
  int written = 0;
  // Stops at the first refusal. The bound of 5000 values of 4000 bytes is 20 million bytes, far
  // beyond either limit the tests set, so reaching it means that no limit took effect.
  for (; written < 5000 && failures == 0; ++written)
    opened.stores->secure().SetString("Filler" + std::to_string(written), filler);
  if (failures == 0) ::_exit(11);
  // The refused write and the ones after it read back as written.
  opened.stores->secure().SetInt("Money", 8400);
  if (opened.stores->secure().GetInt("Money") != 8400) ::_exit(12);
  // The value reads back although it is not on disk, so the database must admit that it still has
  // something to save.
  if (!db.HasUnsaved()) ::_exit(13);
  // Room has to be made first; only then can the retry succeed.
  makeRoom();
  if (!db.RetryUnsaved() || successesAfter == 0) ::_exit(14);
  ::_exit(0);
}

// The child ended through _exit, so no destructor had a chance to save anything. Finding 8400 here
// means that the retry had already written it.
void ExpectSavedAfterRoom(const std::string& dir, pid_t child) {
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Writing past a file-size limit raises SIGXFSZ, which ends a process by default. A store that
  // lets it through shows up here.
  ASSERT_TRUE(WIFEXITED(status)) << "the writer died of signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  auto opened = ProfileStores::Open(dir);
  ASSERT_TRUE(opened.stores) << *opened.error;
  EXPECT_EQ(opened.stores->secure().GetInt("Money"), 8400);
  EXPECT_TRUE(opened.notices.empty());
}

TEST(ProfileGuard, AFileSizeLimitFailsWritesInsteadOfEndingTheGameAndTheyAreSavedLater) {
  testing::TempDir dir;
  // Creates the profile before the limit applies and closes it again before the fork, since a
  // SQLite connection must not be carried into a child.
  ASSERT_TRUE(ProfileStores::Open(dir.path()).stores);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogCapture quiet;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again when makeRoom runs.
    small.rlim_cur = 256 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    FillUntilRefused(dir.path(), [&] { ::setrlimit(RLIMIT_FSIZE, &limit); });
  }
  ExpectSavedAfterRoom(dir.path(), child);
}

// A small tmpfs of the child's own, in a private user and mount namespace.
bool MountSmallDisk(const std::string& at, std::string& why) {
  // Read before unshare: in the new user namespace these calls return the overflow ids until the
  // maps are written.
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  // The user namespace gives the process the right to mount inside its own mount namespace without
  // being root outside.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  // The order matters: the kernel lets an unprivileged process write gid_map only after setgroups
  // is denied.
  std::ofstream("/proc/self/setgroups") << "deny";
  // Maps id 0 inside to the caller's own id outside, for a range of one. Each stream closes with
  // its statement, so the maps are in place before the mount.
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  // 600k is 614400 bytes. It must exceed the 409600 bytes of the filler file in the test below,
  // which leaves 204800 for the profile.
  if (::mount("none", at.c_str(), "tmpfs", 0, "size=600k") != 0) {
    why = std::string("mount tmpfs: ") + std::strerror(errno);
    return false;
  }
  return true;
}

TEST(ProfileGuard, AFullDiskKeepsTheChangesAndSavesThemOnceThereIsRoom) {
  testing::TempDir dir;
  // Carries the reason for a failed mount to the parent, which needs it for the skip message.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    LogCapture quiet;
    std::string why;
    if (!MountSmallDisk(dir.path(), why)) {
      (void)!::write(report[1], why.data(), why.size());
      ::_exit(20);
    }
    // The disk fills with a file of the player's, which is then deleted to make room.
    {
      std::ofstream other(dir.File("other"), std::ios::binary);
      std::string block(4096, 'o');
      for (int i = 0; i < 100; ++i) other << block;
    }
    int status = 0;
    // The writer never returns, so it gets a process of its own. It shares this child's mount, and
    // the child can open the profile there after it ends.
    pid_t writer = ::fork();
    if (writer == 0) FillUntilRefused(dir.path(), [&] { fs::remove(dir.File("other")); });
    ::waitpid(writer, &status, 0);
    // The parent cannot see this mount: the profile is checked here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 30);
    // Exit 31 means the profile did not hold the value. The writer's own codes are passed on as
    // they are, and 30 means that a signal ended it.
    auto opened = ProfileStores::Open(dir.path());
    ::_exit(opened.stores && opened.stores->secure().GetInt("Money") == 8400 ? 0 : 31);
  }
  ::close(report[1]);
  char why[256] = {};
  // Returns 0 when the children end without writing. That needs the parent's copy of the write end
  // closed first, or this read would wait forever.
  ssize_t n = ::read(report[0], why, sizeof why - 1);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Code 20 is used for the failed mount alone, so a machine without such namespaces skips the
  // test while other failures still count.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 20) {
    GTEST_SKIP() << "no private tmpfs on this machine (" << std::string(why, n > 0 ? static_cast<size_t>(n) : 0)
                 << "); the file-size-limit case covers refused writes";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace trelvona
