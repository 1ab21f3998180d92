#pragma once
// The one SQLite file behind both preferences stores. Each store has its own table
// ("secure" and "plain"), so the same key text in the two stores never meets.
//
// Durability: WAL with synchronous=NORMAL, every write in its own autocommit
// transaction. A commit has reached the operating system (the WAL file) before
// sqlite3_step returns, so a value survives the process being killed right after the
// call; only a power loss can roll back the last few commits, and WAL keeps the file
// consistent even then. synchronous=FULL would add an fsync to every key the game
// writes, on the main thread, in the middle of a frame; the profile's writes are small
// and frequent, so we take NORMAL.
//
// Reads go to SQLite every time (a prepared primary-key lookup), so a value written by
// another connection (a tool, another process) is what the next read returns.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/stored_type.h"

struct sqlite3;
struct sqlite3_stmt;

namespace trelvona {

enum class StoreTable { Secure = 0, Plain = 1 };

struct StoredRow {
  StoredType type = StoredType::Int;
  bool valueIsInteger = false;  // the value column holds an INTEGER (else text or blob)
  std::int64_t integer = 0;
  std::string bytes;
};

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

  // Each write is committed before it returns; false (logged) when it was not.
  bool WriteInteger(StoreTable table, std::string_view key, StoredType type, std::int64_t value);
  bool WriteText(StoreTable table, std::string_view key, StoredType type, std::string_view value);
  bool WriteBlob(StoreTable table, std::string_view key, StoredType type, std::string_view value);
  bool Delete(StoreTable table, std::string_view key);

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Statements {
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* exists = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
  };
  enum class OpenOutcome { Ok, Unusable, Failed };

  explicit StoreDatabase(std::filesystem::path path);
  OpenOutcome TryOpen(std::string& reason);
  bool HasTable(const char* name);
  void Close();
  bool Write(StoreTable table, std::string_view key, StoredType type, int kind, std::int64_t integer,
             std::string_view bytes);
  void LogFailure(std::string_view what, std::string_view key);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  Statements statements_[2];
};

}  // namespace trelvona
