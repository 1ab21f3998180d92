#include "platform/store/store_database.h"

#include <sqlite3.h>

#include "platform/engine/log.h"
#include "platform/store/file_aside.h"

namespace trelvona {
namespace {

constexpr const char* kTableNames[2] = {"secure", "plain"};
// Long enough to ride out a tool holding the write lock for a moment, short enough that
// a stuck lock is reported instead of freezing the game.
constexpr int kBusyTimeoutMs = 2000;

enum ValueKind { kInteger = 0, kText = 1, kBlob = 2 };

// Resets a statement when the scope ends, so a lookup never leaves a read transaction open.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Result codes that mean the file itself is not a usable database, as opposed to the
// directory, the disk or a lock being in the way.
bool IsUnusableFile(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

}  // namespace

StoreDatabase::StoreDatabase(std::filesystem::path path) : path_(std::move(path)) {}

StoreDatabase::~StoreDatabase() { Close(); }

std::unique_ptr<StoreDatabase> StoreDatabase::Open(const std::filesystem::path& path, std::string& error) {
  std::unique_ptr<StoreDatabase> db(new StoreDatabase(path));
  std::string reason;
  OpenOutcome outcome = db->TryOpen(reason);
  if (outcome == OpenOutcome::Unusable) {
    db->Close();
    std::filesystem::path aside = FileAside::NameFor(path);
    std::string moveError;
    if (!FileAside::Move(path, aside, moveError)) {
      error = "profile store: " + path.string() + " is not a usable database (" + reason + ") and " + moveError;
      return nullptr;
    }
    Log::Error("profile store: " + path.string() + " is not a usable database (" + reason + "); moved it to " +
               aside.string() + " and started a fresh store");
    outcome = db->TryOpen(reason);
  }
  if (outcome != OpenOutcome::Ok) {
    error = "profile store: cannot open " + path.string() + ": " + reason;
    return nullptr;
  }
  return db;
}

StoreDatabase::OpenOutcome StoreDatabase::TryOpen(std::string& reason) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    return OpenOutcome::Failed;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  auto fail = [&](int code) {
    reason = sqlite3_errmsg(db_);
    OpenOutcome outcome = IsUnusableFile(code) ? OpenOutcome::Unusable : OpenOutcome::Failed;
    Close();
    return outcome;
  };

  // Everything up to the layout check only reads, so a file that turns out not to be
  // ours is moved aside exactly as it was found (switching to WAL rewrites the header).
  // The first statement is where SQLite finds out whether the file is a database at all.
  std::string check;
  rc = sqlite3_exec(
      db_, "PRAGMA quick_check",
      [](void* out, int, char** values, char**) {
        auto* text = static_cast<std::string*>(out);
        if (text->empty() && values[0]) *text = values[0];
        return 0;
      },
      &check, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    reason = "integrity check: " + check;
    Close();
    return OpenOutcome::Unusable;
  }

  for (const char* table : kTableNames) {
    if (!HasTable(table)) continue;
    std::string probe = std::string("SELECT key, type, value FROM ") + table + " LIMIT 0";
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db_, probe.c_str(), -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
      reason = std::string("table ") + table + " has another layout: " + sqlite3_errmsg(db_);
      Close();
      return OpenOutcome::Unusable;
    }
  }

  std::string journalMode;
  rc = sqlite3_exec(
      db_, "PRAGMA journal_mode=WAL",
      [](void* out, int, char** values, char**) {
        if (values[0]) *static_cast<std::string*>(out) = values[0];
        return 0;
      },
      &journalMode, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  if (journalMode != "wal") {
    Log::Warning("profile store: " + path_.string() + " runs in journal mode " + journalMode + " instead of WAL");
  }
  rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  for (const char* table : kTableNames) {
    std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + table +
                         "(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1)),"
                         " value NOT NULL) WITHOUT ROWID";
    rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }

  for (int t = 0; t < 2; ++t) {
    std::string table = kTableNames[t];
    const std::string sql[4] = {
        "SELECT type, value FROM " + table + " WHERE key = ?1",
        "SELECT 1 FROM " + table + " WHERE key = ?1",
        "INSERT OR REPLACE INTO " + table + "(key, type, value) VALUES(?1, ?2, ?3)",
        "DELETE FROM " + table + " WHERE key = ?1",
    };
    sqlite3_stmt** targets[4] = {&statements_[t].select, &statements_[t].exists, &statements_[t].upsert,
                                 &statements_[t].remove};
    for (int i = 0; i < 4; ++i) {
      rc = sqlite3_prepare_v3(db_, sql[i].c_str(), -1, SQLITE_PREPARE_PERSISTENT, targets[i], nullptr);
      if (rc != SQLITE_OK) return fail(rc);
    }
  }
  return OpenOutcome::Ok;
}

bool StoreDatabase::HasTable(const char* name) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
  bool found = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return found;
}

void StoreDatabase::Close() {
  for (Statements& s : statements_) {
    for (sqlite3_stmt** stmt : {&s.select, &s.exists, &s.upsert, &s.remove}) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

void StoreDatabase::LogFailure(std::string_view what, std::string_view key) {
  Log::Error("profile store: could not " + std::string(what) + " key \"" + std::string(key) + "\" in " +
             path_.string() + ": " + sqlite3_errmsg(db_));
}

std::optional<StoredRow> StoreDatabase::Read(StoreTable table, std::string_view key) {
  sqlite3_stmt* stmt = statements_[static_cast<int>(table)].select;
  StatementUse use(stmt);
  BindKey(stmt, key);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    LogFailure("read", key);
    return std::nullopt;
  }
  StoredRow row;
  row.type = sqlite3_column_int(stmt, 0) == 1 ? StoredType::String : StoredType::Int;
  if (sqlite3_column_type(stmt, 1) == SQLITE_INTEGER) {
    row.valueIsInteger = true;
    row.integer = sqlite3_column_int64(stmt, 1);
  } else {
    const void* data = sqlite3_column_blob(stmt, 1);
    int size = sqlite3_column_bytes(stmt, 1);
    if (data) row.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  return row;
}

bool StoreDatabase::Exists(StoreTable table, std::string_view key) {
  sqlite3_stmt* stmt = statements_[static_cast<int>(table)].exists;
  StatementUse use(stmt);
  BindKey(stmt, key);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure("look up", key);
  return rc == SQLITE_ROW;
}

std::optional<StoredType> StoreDatabase::TypeOf(StoreTable table, std::string_view key) {
  std::optional<StoredRow> row = Read(table, key);
  if (!row) return std::nullopt;
  return row->type;
}

bool StoreDatabase::WriteInteger(StoreTable table, std::string_view key, StoredType type, std::int64_t value) {
  return Write(table, key, type, kInteger, value, {});
}

bool StoreDatabase::WriteText(StoreTable table, std::string_view key, StoredType type, std::string_view value) {
  return Write(table, key, type, kText, 0, value);
}

bool StoreDatabase::WriteBlob(StoreTable table, std::string_view key, StoredType type, std::string_view value) {
  return Write(table, key, type, kBlob, 0, value);
}

bool StoreDatabase::Write(StoreTable table, std::string_view key, StoredType type, int kind, std::int64_t integer,
                          std::string_view bytes) {
  sqlite3_stmt* stmt = statements_[static_cast<int>(table)].upsert;
  StatementUse use(stmt);
  BindKey(stmt, key);
  sqlite3_bind_int(stmt, 2, static_cast<int>(type));
  if (kind == kInteger) {
    sqlite3_bind_int64(stmt, 3, integer);
  } else if (kind == kText) {
    // A null data pointer would bind NULL; an empty value must stay an empty value.
    sqlite3_bind_text(stmt, 3, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_blob(stmt, 3, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    LogFailure("write", key);
    return false;
  }
  return true;
}

bool StoreDatabase::Delete(StoreTable table, std::string_view key) {
  sqlite3_stmt* stmt = statements_[static_cast<int>(table)].remove;
  StatementUse use(stmt);
  BindKey(stmt, key);
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    LogFailure("delete", key);
    return false;
  }
  return true;
}

}  // namespace trelvona
