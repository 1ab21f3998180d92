#pragma once
// Direct access to a store's SQLite file, for tests that edit what the store wrote the
// way an outside tool would.
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace trelvona::testing {

class RawDatabase {
 public:
  explicit RawDatabase(const std::string& path);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // The value column of `key` in `table` as raw bytes; nullopt when the row is absent.
  std::optional<std::string> Value(const std::string& table, const std::string& key);
  void SetValue(const std::string& table, const std::string& key, const std::string& bytes);
  void SetType(const std::string& table, const std::string& key, int type);
  void Exec(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

// Runs the sqlite3 command-line tool on `database` with one SQL argument, with an
// argument vector (no shell). Returns its exit status.
int RunSqliteTool(const std::string& database, const std::string& sql);

}  // namespace trelvona::testing
