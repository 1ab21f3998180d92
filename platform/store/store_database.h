#pragma once
// The one SQLite file behind both preferences stores. Each store has its own table
// ("secure" and "plain"), so the same key text in the two stores never meets.
//
// Durability: WAL with synchronous=NORMAL, every change committed before the call that
// made it returns. A commit has reached the operating system (the WAL file) before
// sqlite3_step returns, so a value survives the process being killed right after the
// call; only a power loss can roll back the last few commits, and WAL keeps the file
// consistent even then. synchronous=FULL would add an fsync to every key the game
// writes, on the main thread, in the middle of a frame; the profile's writes are small
// and frequent, so we take NORMAL.
//
// A change that cannot be committed (disk full, file-size limit, a lock held too long)
// is not dropped: it stays in memory, reads return it, the write listener hears about
// the failure, and every later change or RetryUnsaved commits it together with what
// came since. The player's game stays consistent for as long as it runs, and nothing is
// lost the moment the disk has room again.
//
// The secure table carries a digest: a keyed hash of every (key, type, value) row,
// folded together with XOR and kept sealed with the device key in the "digest" table.
// Each change folds out the old row and folds in the new one inside the transaction
// that writes it, so keeping it costs two lookups and a seal per write. A row deleted,
// renamed, or written back from an older copy leaves the digest wrong, which CheckDigest
// finds when the profile opens.
//
// Reads go to SQLite every time (a prepared primary-key lookup), so a value written by
// another connection (a tool, another process) is what the next read returns.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/stored_type.h"

struct sqlite3;
struct sqlite3_stmt;

namespace trelvona {

class DeviceKey;

enum class StoreTable { Secure = 0, Plain = 1 };

class StoreDatabase {
 public:
  // Opens the database at `path`, creating it when missing. A file that is not a
  // database, is corrupt or has a foreign layout is moved aside under a time-stamped
  // name (an error line names both paths) and a fresh database starts in its place.
  // Returns null with `error` set when the file cannot be used at all.
  static std::unique_ptr<StoreDatabase> Open(const std::filesystem::path& path, std::string& error);
  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;

  // nullopt when the key is absent or the read failed (the failure is logged).
  std::optional<StoredRow> Read(StoreTable table, std::string_view key);
  bool Exists(StoreTable table, std::string_view key);
  std::optional<StoredType> TypeOf(StoreTable table, std::string_view key);
  std::size_t CountRows(StoreTable table);
  // Every row of the table, in key order.
  void ForEachRow(StoreTable table, const std::function<void(const std::string& key, const StoredRow& row)>& visit);

  // True when the change was committed; false when it is kept unsaved (see above).
  bool WriteInteger(StoreTable table, std::string_view key, StoredType type, std::int64_t value);
  bool WriteText(StoreTable table, std::string_view key, StoredType type, std::string_view value);
  bool WriteBlob(StoreTable table, std::string_view key, StoredType type, std::string_view value);
  bool Delete(StoreTable table, std::string_view key);

  // Changes made between BeginBatch and EndBatch are committed together or not at all,
  // in one write transaction that also holds off other processes: reads inside the
  // batch see one consistent profile. Batches nest; the outermost one commits.
  void BeginBatch();
  bool EndBatch();

  // Commits what earlier failures left unsaved; true when nothing is left.
  bool RetryUnsaved();
  bool HasUnsaved() const { return !unsaved_.empty(); }
  // Called after each commit attempt of a change: ok, or what went wrong.
  using WriteListener = std::function<void(bool ok, const std::string& error)>;
  void SetWriteListener(WriteListener listener) { listener_ = std::move(listener); }

  // Keeps the secure table's digest with this key from now on.
  void UseDigest(const DeviceKey& key) { digestKey_ = &key; }
  enum class DigestState {
    Matches,
    Absent,       // never kept: a profile from before the digest, or a fresh file
    Removed,      // kept before, gone now
    DoesNotOpen,  // sealed with another key, or edited
    Differs,      // opens, but the rows are not the ones it was kept over
  };
  DigestState CheckDigest();
  // Seals the digest of the rows as they are now.
  bool ResealDigest();

  const std::filesystem::path& path() const { return path_; }

  // A number that changes whenever another connection (another game, a tool) commits to
  // the file; the stores drop what they remember when it moves. -1 when it cannot be read.
  std::int64_t ForeignVersion();

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Change {
    StoreTable table;
    std::string key;
    bool remove = false;
    StoredType type = StoredType::Int;
    int kind = 0;
    std::int64_t integer = 0;
    std::string bytes;
  };
  struct Statements {
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* exists = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
  };
  enum class OpenOutcome { Ok, Unusable, Failed, Busy };
  using UnsavedKey = std::pair<int, std::string>;

  explicit StoreDatabase(std::filesystem::path path);
  OpenOutcome TryOpen(std::string& reason);
  OpenOutcome TryOpenOnce(std::string& reason);
  bool HasTable(const char* name);
  void Close();
  bool Exec(const char* sql);
  bool Submit(Change change);
  bool Flush();
  bool Apply(const Change& change);
  bool ApplyRow(const Change& change);
  std::optional<StoredRow> ReadStored(StoreTable table, std::string_view key, bool& failed);
  void Report(bool ok, const std::string& error);

  void FoldRow(Digest& digest, std::string_view key, const StoredRow& row) const;
  std::optional<Digest> ComputeDigest();
  enum class StoredDigest { Present, Absent, DoesNotOpen, Failed };
  StoredDigest ReadDigest(Digest& out);
  bool WriteDigest(const Digest& digest);
  int UserVersion();

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  Statements statements_[2];
  sqlite3_stmt* digestSelect_ = nullptr;
  sqlite3_stmt* digestUpsert_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  const DeviceKey* digestKey_ = nullptr;
  WriteListener listener_;
  // Changes not yet committed, by table and key; the latest change of a key wins.
  std::map<UnsavedKey, Change> unsaved_;
  std::vector<UnsavedKey> unsavedOrder_;
  int batchDepth_ = 0;
  bool batchOpen_ = false;  // the outermost batch holds the write lock
  bool failing_ = false;    // the last commit attempt failed
};

}  // namespace trelvona
