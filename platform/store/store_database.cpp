/*
 * Keeps the secure rows, the plain rows and a sealed digest of the secure ones in one SQLite file.
 * A write or delete becomes a Change that Submit puts into unsaved_; Flush applies what waits
 * there in one transaction and empties it only after the commit. Single-key reads look in unsaved_
 * first, so they also see changes the disk has refused. Inside a batch, changes wait for the
 * outermost EndBatch. Once a digest key is set, a change to a secure row writes the digest in the
 * same transaction, and CheckDigest compares that digest with the rows.
 */
#include "platform/store/store_database.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/engine/log.h"
#include "platform/store/device_key.h"
#include "platform/store/file_aside.h"

namespace trelvona {
namespace {

// The position is the numeric value of StoreTable, which also indexes statements_, so the order
// here must follow that enum.
constexpr const char* kTableNames[2] = {"secure", "plain"};
// Long enough to ride out a tool holding the write lock for a moment, short enough that
// a stuck lock is reported instead of freezing the game.
constexpr int kBusyTimeoutMs = 2000;

// Selects how ApplyRow binds the value of a Change. Reading back knows only integer or bytes, so
// text and blob come out of RowAt alike.
enum ValueKind { kInteger = 0, kText = 1, kBlob = 2 };

// Resets a statement when the scope ends, so a lookup never leaves a read transaction open.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the bound values; clearing them frees SQLite's copies and leaves nothing
    // behind for the next use.
    sqlite3_clear_bindings(stmt_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
  // The view need not end in a zero byte, so its length is passed. SQLITE_TRANSIENT makes SQLite
  // take its own copy, and the caller's text may go away before the step.
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Result codes that mean the file itself is not a usable database, as opposed to the
// directory, the disk or a lock being in the way.
bool IsUnusableFile(int rc) {
  // The low byte of an extended result code is its primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xff
  // is 11, SQLITE_CORRUPT.
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// The type and value columns of the current result row, from column `first` on.
StoredRow RowAt(sqlite3_stmt* stmt, int first) {
  StoredRow row;
  row.type = sqlite3_column_int(stmt, first) == 1 ? StoredType::String : StoredType::Int;
  if (sqlite3_column_type(stmt, first + 1) == SQLITE_INTEGER) {
    row.valueIsInteger = true;
    row.integer = sqlite3_column_int64(stmt, first + 1);
  } else {
    const void* data = sqlite3_column_blob(stmt, first + 1);
    int size = sqlite3_column_bytes(stmt, first + 1);
    // SQLite gives a null pointer for a blob of length zero; bytes then stays empty, which is the
    // right value.
    if (data) row.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  return row;
}

}  // namespace

StoreDatabase::StoreDatabase(std::filesystem::path path) : path_(std::move(path)) {}

StoreDatabase::~StoreDatabase() {
  // A last try for what the disk refused; what still cannot be saved is named in the log.
  // Whoever listened may be gone already.
  listener_ = nullptr;
  // The retry may seal the digest once more through digestKey_, so the key object must live until
  // this destructor has finished.
  if (db_ && !unsaved_.empty() && !RetryUnsaved())
    Log::Error("profile store: " + std::to_string(unsaved_.size()) + " changes could not be saved to " +
               path_.string() + " before the game closed");
  Close();
}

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
    // Tried once more on the now free path. If this also finds an unusable file, the call ends in
    // the error below; one call moves at most one file aside.
    outcome = db->TryOpen(reason);
  }
  if (outcome != OpenOutcome::Ok) {
    error = "profile store: cannot open " + path.string() + ": " + reason;
    return nullptr;
  }
  return db;
}

// Two games opening a fresh profile at the same moment both set it up; SQLite answers
// one of them "busy" at once (instead of waiting) where waiting could deadlock, so the
// set-up is simply tried again.
StoreDatabase::OpenOutcome StoreDatabase::TryOpen(std::string& reason) {
  // Starting as Busy makes the loop run at least once.
  OpenOutcome outcome = OpenOutcome::Busy;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (outcome == OpenOutcome::Busy) {
    outcome = TryOpenOnce(reason);
    // The deadline only prevents a further attempt. Each attempt can itself wait inside SQLite for
    // a lock, so the whole call may take longer than kBusyTimeoutMs.
    if (outcome == OpenOutcome::Busy && std::chrono::steady_clock::now() >= deadline) return OpenOutcome::Failed;
    if (outcome == OpenOutcome::Busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return outcome;
}

StoreDatabase::OpenOutcome StoreDatabase::TryOpenOnce(std::string& reason) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, so that the message can be
    // read from it; it still has to be closed. Without one, only the code can be turned into text.
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    return OpenOutcome::Failed;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  auto fail = [&](int code) {
    // The message belongs to the connection and has to be copied before Close. Closing on each
    // failure also lets TryOpen start the next attempt with null handles.
    reason = sqlite3_errmsg(db_);
    int primary = code & 0xff;
    OpenOutcome outcome = IsUnusableFile(code)                                 ? OpenOutcome::Unusable
                          : primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? OpenOutcome::Busy
                                                                               : OpenOutcome::Failed;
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
        // quick_check answers with the single row "ok" or with a row for each problem; the first
        // one is enough for the reason.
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
    // A table that does not exist yet is no fault: it is created further down.
    if (!HasTable(table)) continue;
    // No row is wanted. Preparing the statement already fails when one of the three columns is
    // missing.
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
  // SQLite may keep another journal mode and still return SQLITE_OK. The row it answers with names
  // the mode in force, so that text is what gets compared.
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
  // In WAL mode this setting can lose the latest commits in a power cut but does not damage the
  // database, and it saves a disk sync on each commit.
  rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  for (const char* table : kTableNames) {
    // The value column has no declared type, so SQLite stores integers, text and blobs as they
    // were bound; valueIsInteger depends on that.
    std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + table +
                         "(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL CHECK(type IN (0, 1)),"
                         " value NOT NULL) WITHOUT ROWID";
    rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  // The check on id allows only the value 0, so the table holds at most one digest.
  rc = sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS digest(id INTEGER PRIMARY KEY CHECK(id = 0), value BLOB NOT NULL)",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  // Statements are prepared after the tables are made, because preparing one that names a missing
  // table fails.
  rc = sqlite3_prepare_v3(db_, "SELECT value FROM digest WHERE id = 0", -1, SQLITE_PREPARE_PERSISTENT, &digestSelect_,
                          nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO digest(id, value) VALUES(0, ?1)", -1, SQLITE_PREPARE_PERSISTENT,
                          &digestUpsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  for (int t = 0; t < 2; ++t) {
    std::string table = kTableNames[t];
    // Table names cannot be bound as parameters, so they are joined into the text; they come only
    // from kTableNames. The order of the four statements must match targets below.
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
  rc = sqlite3_prepare_v3(db_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersion_, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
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

// Statements go first, because sqlite3_close refuses to close a connection that still has some.
// Finalizing or closing a null pointer does nothing, and all pointers are set to null here, so a
// second call or one after a half-finished open works too.
void StoreDatabase::Close() {
  for (Statements& s : statements_) {
    for (sqlite3_stmt** stmt : {&s.select, &s.exists, &s.upsert, &s.remove}) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
  }
  for (sqlite3_stmt** stmt : {&digestSelect_, &digestUpsert_, &dataVersion_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

bool StoreDatabase::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// ---- reading ------------------------------------------------------------------

std::int64_t StoreDatabase::ForeignVersion() {
  // data_version moves when another connection commits, but not for commits made here; that is why
  // the stores forget their own written keys themselves. With -1 they drop their caches on every
  // lookup.
  if (!dataVersion_) return -1;
  StatementUse use(dataVersion_);
  return sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
}

// Looks only at the table and not at unsaved_, because Apply needs the row that is being replaced.
// The failed flag separates a read error from an absent key, which both return nullopt.
std::optional<StoredRow> StoreDatabase::ReadStored(StoreTable table, std::string_view key, bool& failed) {
  failed = false;
  sqlite3_stmt* stmt = statements_[static_cast<int>(table)].select;
  StatementUse use(stmt);
  BindKey(stmt, key);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    failed = true;
    Log::Error("profile store: could not read key \"" + std::string(key) + "\" in " + path_.string() + ": " +
               sqlite3_errmsg(db_));
    return std::nullopt;
  }
  return RowAt(stmt, 0);
}

std::optional<StoredRow> StoreDatabase::Read(StoreTable table, std::string_view key) {
  // The lookup key needs a copy of the string, so it is built only while something is unsaved.
  auto it = unsaved_.empty() ? unsaved_.end() : unsaved_.find({static_cast<int>(table), std::string(key)});
  if (it != unsaved_.end()) {
    const Change& c = it->second;
    // A delete that is still waiting hides the row that is still in the table.
    if (c.remove) return std::nullopt;
    StoredRow row;
    row.type = c.type;
    row.valueIsInteger = c.kind == kInteger;
    row.integer = c.integer;
    row.bytes = c.bytes;
    return row;
  }
  bool failed = false;
  return ReadStored(table, key, failed);
}

bool StoreDatabase::Exists(StoreTable table, std::string_view key) {
  auto it = unsaved_.empty() ? unsaved_.end() : unsaved_.find({static_cast<int>(table), std::string(key)});
  if (it != unsaved_.end()) return !it->second.remove;
  sqlite3_stmt* stmt = statements_[static_cast<int>(table)].exists;
  StatementUse use(stmt);
  BindKey(stmt, key);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    Log::Error("profile store: could not look up key \"" + std::string(key) + "\" in " + path_.string() + ": " +
               sqlite3_errmsg(db_));
  return rc == SQLITE_ROW;
}

std::optional<StoredType> StoreDatabase::TypeOf(StoreTable table, std::string_view key) {
  std::optional<StoredRow> row = Read(table, key);
  if (!row) return std::nullopt;
  return row->type;
}

std::size_t StoreDatabase::CountRows(StoreTable table) {
  std::size_t n = 0;
  ForEachRow(table, [&n](const std::string&, const StoredRow&) { ++n; });
  return n;
}

void StoreDatabase::ForEachRow(StoreTable table,
                               const std::function<void(const std::string& key, const StoredRow& row)>& visit) {
  // Walks the table alone: changes waiting in unsaved_ are not visited, while rows already applied
  // in the current transaction are.
  std::string sql =
      std::string("SELECT key, type, value FROM ") + kTableNames[static_cast<int>(table)] + " ORDER BY key";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    std::string key = text ? reinterpret_cast<const char*>(text) : "";
    visit(key, RowAt(stmt, 1));
  }
  sqlite3_finalize(stmt);
}

// ---- writing ------------------------------------------------------------------

bool StoreDatabase::WriteInteger(StoreTable table, std::string_view key, StoredType type, std::int64_t value) {
  return Submit({table, std::string(key), false, type, kInteger, value, {}});
}

bool StoreDatabase::WriteText(StoreTable table, std::string_view key, StoredType type, std::string_view value) {
  return Submit({table, std::string(key), false, type, kText, 0, std::string(value)});
}

bool StoreDatabase::WriteBlob(StoreTable table, std::string_view key, StoredType type, std::string_view value) {
  return Submit({table, std::string(key), false, type, kBlob, 0, std::string(value)});
}

bool StoreDatabase::Delete(StoreTable table, std::string_view key) {
  return Submit({table, std::string(key), true, StoredType::Int, kInteger, 0, {}});
}

bool StoreDatabase::Submit(Change change) {
  // Made before the next line moves the change away, key included.
  UnsavedKey id{static_cast<int>(change.table), change.key};
  // A later change to the same key replaces the earlier one but keeps its place. Setting gold to
  // 5, cars to 2 and gold to 7 leaves two entries, gold first with the value 7.
  auto [it, added] = unsaved_.insert_or_assign(id, std::move(change));
  if (added) unsavedOrder_.push_back(id);
  // Inside a batch, true only means that the change was taken; whether it is saved shows at the
  // outermost EndBatch.
  if (batchDepth_ > 0) return true;
  return Flush();
}

void StoreDatabase::BeginBatch() {
  // Batches nest by counting, and only the outermost call begins a transaction. If that begin
  // fails, batchOpen_ stays false and Flush tries to begin one itself.
  if (batchDepth_++ > 0) return;
  // Taking the write lock first makes the batch's reads and writes one step for any other
  // process on the same profile.
  batchOpen_ = Exec("BEGIN IMMEDIATE");
}

bool StoreDatabase::EndBatch() {
  // With two nested batches the depth goes from 2 to 1 to 0, and only the last call flushes. A
  // call without a matching BeginBatch changes nothing.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
  return Flush();
}

bool StoreDatabase::RetryUnsaved() {
  // Flushing here would commit half of the open batch, so the call only tells whether anything is
  // waiting.
  if (batchDepth_ > 0) return unsaved_.empty();
  return Flush();
}

// Commits every unsaved change in one transaction, so changes that belong together
// (a batch, or what piled up while the disk was full) land together.
bool StoreDatabase::Flush() {
  // Flush takes over the transaction the batch began. The flag is cleared at once, because each
  // way out of this method leaves that transaction ended.
  bool inBatch = batchOpen_;
  batchOpen_ = false;
  if (unsaved_.empty()) {
    // A batch without changes still holds the write lock, which this commit releases for other
    // processes.
    if (inBatch) Exec("COMMIT");
    return true;
  }
  if (!inBatch && !Exec("BEGIN IMMEDIATE")) {
    Report(false, sqlite3_errmsg(db_));
    return false;
  }
  bool ok = true;
  for (const UnsavedKey& id : unsavedOrder_) {
    if (!Apply(unsaved_.at(id))) {
      ok = false;
      break;
    }
  }
  if (ok) ok = Exec("COMMIT");
  if (!ok) {
    // Read before the rollback, since the next SQLite call replaces the message.
    std::string error = sqlite3_errmsg(db_);
    // After some errors, a full disk among them, SQLite may roll back by itself. Autocommit is
    // then on again and there is no transaction left to end.
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    Report(false, error);
    return false;
  }
  // Reached only after a successful commit. After a failure both containers stay as they are, so
  // reads keep answering from them and the next Submit outside a batch, or RetryUnsaved, tries
  // everything again.
  unsaved_.clear();
  unsavedOrder_.clear();
  Report(true, "");
  return true;
}

bool StoreDatabase::ApplyRow(const Change& c) {
  Statements& s = statements_[static_cast<int>(c.table)];
  sqlite3_stmt* stmt = c.remove ? s.remove : s.upsert;
  StatementUse use(stmt);
  BindKey(stmt, c.key);
  if (!c.remove) {
    sqlite3_bind_int(stmt, 2, static_cast<int>(c.type));
    if (c.kind == kInteger) {
      sqlite3_bind_int64(stmt, 3, c.integer);
    } else if (c.kind == kText) {
      // A null data pointer would bind NULL; an empty value must stay an empty value.
      sqlite3_bind_text(stmt, 3, c.bytes.empty() ? "" : c.bytes.data(), static_cast<int>(c.bytes.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_blob(stmt, 3, c.bytes.empty() ? "" : c.bytes.data(), static_cast<int>(c.bytes.size()),
                        SQLITE_TRANSIENT);
    }
  }
  return sqlite3_step(stmt) == SQLITE_DONE;
}

bool StoreDatabase::Apply(const Change& c) {
  // The digest covers only secure rows, and without a key it can be neither opened nor sealed.
  if (c.table != StoreTable::Secure || !digestKey_) return ApplyRow(c);
  bool failed = false;
  // Read would answer with the waiting change itself; the digest needs the row still stored.
  std::optional<StoredRow> old = ReadStored(c.table, c.key, failed);
  if (failed) return false;
  Digest digest{};
  StoredDigest stored = ReadDigest(digest);
  if (stored == StoredDigest::Failed) return false;
  if (stored != StoredDigest::Present) {
    std::optional<Digest> computed = ComputeDigest();
    if (!computed) return false;
    digest = *computed;
  } else if (old) {
    // XOR undoes itself, so folding the old row in again takes it out. A stored digest D becomes D
    // ^ mac(old) ^ mac(new), without a walk over the other rows.
    FoldRow(digest, c.key, *old);
  }
  if (!ApplyRow(c)) return false;
  if (!c.remove) {
    StoredRow now;
    now.type = c.type;
    now.valueIsInteger = c.kind == kInteger;
    now.integer = c.integer;
    now.bytes = c.bytes;
    FoldRow(digest, c.key, now);
  }
  // Written in the transaction that changed the row, so a rollback takes back both.
  return WriteDigest(digest);
}

void StoreDatabase::Report(bool ok, const std::string& error) {
  // One line when saving stops working and one when it works again, not one per write.
  if (!ok && !failing_) {
    Log::Error("profile store: could not save to " + path_.string() + ": " + error +
               "; the changes are kept and saved again as soon as possible");
  } else if (ok && failing_) {
    Log::Warning("profile store: saving to " + path_.string() + " works again; every kept change is saved");
  }
  // Updated before the listener runs. The listener hears each result, also when it repeats the
  // last one; only the log lines are limited to changes.
  failing_ = !ok;
  if (listener_) listener_(ok, error);
}

// ---- digest -------------------------------------------------------------------

void StoreDatabase::FoldRow(Digest& digest, std::string_view key, const StoredRow& row) const {
  std::string message;
  // The length in front fixes where the key ends, so bytes cannot move between key and value and
  // still give the same message. The key "gold" starts with 4, 0, 0, 0.
  auto size = static_cast<std::uint32_t>(key.size());
  for (int i = 0; i < 4; ++i) message += static_cast<char>((size >> (8 * i)) & 0xff);
  message += key;
  message += static_cast<char>('0' + static_cast<int>(row.type));
  if (row.valueIsInteger) {
    // The marks 'i' and 'b' keep an integer apart from a blob holding the same eight bytes.
    message += 'i';
    auto bits = static_cast<std::uint64_t>(row.integer);
    for (int i = 0; i < 8; ++i) message += static_cast<char>((bits >> (8 * i)) & 0xff);
  } else {
    message += 'b';
    message += row.bytes;
  }
  Digest mac = digestKey_->Mac(message);
  // XOR gives the same result in whatever order the rows are folded, and it lets Apply take a
  // single row out again.
  for (size_t i = 0; i < digest.size(); ++i) digest[i] ^= mac[i];
}

std::optional<StoreDatabase::Digest> StoreDatabase::ComputeDigest() {
  Digest digest{};
  ForEachRow(StoreTable::Secure, [&](const std::string& key, const StoredRow& row) { FoldRow(digest, key, row); });
  return digest;
}

StoreDatabase::StoredDigest StoreDatabase::ReadDigest(Digest& out) {
  StatementUse use(digestSelect_);
  int rc = sqlite3_step(digestSelect_);
  if (rc == SQLITE_DONE) return StoredDigest::Absent;
  if (rc != SQLITE_ROW) return StoredDigest::Failed;
  const void* data = sqlite3_column_blob(digestSelect_, 0);
  std::string sealed;
  if (data) sealed.assign(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(digestSelect_, 0)));
  // The associated data "digest" keeps sealed texts from changing places: that of a secure value
  // starts with its type digit, so neither opens as the other.
  std::optional<std::string> plain = digestKey_->Open(sealed, "digest");
  // The size is checked before the copy, because out has a fixed length.
  if (!plain || plain->size() != out.size()) return StoredDigest::DoesNotOpen;
  std::copy(plain->begin(), plain->end(), out.begin());
  return StoredDigest::Present;
}

bool StoreDatabase::WriteDigest(const Digest& digest) {
  std::string sealed =
      digestKey_->Seal(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), "digest");
  {
    StatementUse use(digestUpsert_);
    sqlite3_bind_blob(digestUpsert_, 1, sealed.data(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(digestUpsert_) != SQLITE_DONE) return false;
  }
  // Marks the file as one whose digest is kept, so a digest that goes missing later is
  // seen as removed rather than as a profile from before digests.
  return UserVersion() >= 1 || Exec("PRAGMA user_version = 1");
}

int StoreDatabase::UserVersion() {
  // A new database has user_version 0, and 0 is also the answer when the query gives no row.
  int version = 0;
  sqlite3_exec(
      db_, "PRAGMA user_version",
      [](void* out, int, char** values, char**) {
        if (values[0]) *static_cast<int*>(out) = std::atoi(values[0]);
        return 0;
      },
      &version, nullptr);
  return version;
}

StoreDatabase::DigestState StoreDatabase::CheckDigest() {
  if (!digestKey_) return DigestState::Absent;
  // One read transaction: the rows and the digest of the same moment.
  Exec("BEGIN");
  std::optional<Digest> computed = ComputeDigest();
  Digest stored{};
  StoredDigest outcome = ReadDigest(stored);
  int version = UserVersion();
  Exec("COMMIT");
  switch (outcome) {
    // WriteDigest raises the version to 1, so a missing digest at version 1 was there before,
    // while at version 0 none has been recorded.
    case StoredDigest::Absent: return version >= 1 ? DigestState::Removed : DigestState::Absent;
    case StoredDigest::DoesNotOpen: return DigestState::DoesNotOpen;
    case StoredDigest::Failed: return DigestState::DoesNotOpen;
    case StoredDigest::Present: break;
  }
  // Both sides have the same length, as ReadDigest accepts no other, and sodium_memcmp takes the
  // same time wherever they differ.
  return computed && sodium_memcmp(computed->data(), stored.data(), stored.size()) == 0 ? DigestState::Matches
                                                                                        : DigestState::Differs;
}

bool StoreDatabase::ResealDigest() {
  if (!digestKey_) return false;
  // The write lock is taken before the rows are read, so no other process can change them between
  // computing the digest and storing it.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  std::optional<Digest> computed = ComputeDigest();
  // The chain stops at the first step that fails, so COMMIT runs only when the digest was written.
  bool ok = computed && WriteDigest(*computed) && Exec("COMMIT");
  if (!ok && !sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  return ok;
}

}  // namespace trelvona
