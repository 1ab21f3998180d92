/*
 * Stores game events in a SQLite table and forwards them to a collector over HTTP. Each insert is
 * written at once; Pump() has to be called repeatedly, as it both delivers the answer to the last
 * post and starts the next one. OnAnswer() then either marks the posted rows as sent and prunes
 * old ones, or moves nextAttempt_ into the future. posting_ allows one batch in flight, so the
 * same unsent rows are not read into a second post while the first is waiting.
 */
#include "platform/analytics/analytics.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

// A prepared statement that finalises itself.
class Statement {
 public:
  // When preparing fails SQLite leaves stmt_ null, and finalising a null statement does nothing,
  // so the destructor needs no check.
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalise the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

constexpr double kRequestTimeoutSeconds = 10.0;
constexpr int kBatchSize = 100;
// Events the collector took stay this many (the latest) for a look at what was sent;
// older ones are deleted, so the file does not grow for as long as the game is played.
constexpr int kSentKept = 500;

// Wall clock time, because stored times must mean something outside this run. Retries use the
// steady clock instead, which does not jump when the system time is set.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// These words are stored in the table and compared again in EventsSince(), so changing one would
// misread rows already on disk.
std::string_view KindText(AnalyticsEventKind kind) {
  return kind == AnalyticsEventKind::Design ? "design" : "progression";
}

}  // namespace

// Closing a null handle does nothing. Code that closes the handle itself must therefore null it,
// or this destructor would close it a second time.
struct Analytics::Connection {
  sqlite3* handle = nullptr;
  ~Connection() { sqlite3_close(handle); }
};

std::string_view Analytics::StatusText(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  // Reached only by a value outside the enum; EventsSince() likewise turns an unknown word into
  // Start.
  return "start";
}

Analytics::Analytics(const std::string& dataDirectory, AnalyticsSettings settings)
    : path_((std::filesystem::path(dataDirectory) / "analytics.db").string()),
      settings_(std::move(settings)),
      db_(std::make_unique<Connection>()),
      web_(kRequestTimeoutSeconds) {
  std::error_code ec;
  // The error is not checked here: a directory that could not be made shows up as a failed open
  // just below.
  std::filesystem::create_directories(dataDirectory, ec);
  if (sqlite3_open_v2(path_.c_str(), &db_->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle that holds the message, so the text is copied before
    // the handle is closed.
    std::string reason = db_->handle ? sqlite3_errmsg(db_->handle) : "out of memory";
    sqlite3_close(db_->handle);
    db_->handle = nullptr;
    throw AnalyticsError(path_ + ": cannot open: " + reason);
  }
  // Waits up to 2 seconds for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_->handle, 2000);
  Exec("PRAGMA journal_mode=WAL");
  // AUTOINCREMENT keeps SQLite from reusing the ids of pruned rows. A collector that drops repeats
  // by id, and callers of EventsSince(), rely on a new event having a higher id than any before
  // it.
  Exec(
      "CREATE TABLE IF NOT EXISTS events ("
      "id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, status TEXT NOT NULL, "
      "text TEXT NOT NULL, value REAL NOT NULL, time_ms INTEGER NOT NULL, "
      "sent INTEGER NOT NULL DEFAULT 0)");
}

// Defined here because deleting the unique_ptr's target needs the complete Connection type, which
// the header only declares.
Analytics::~Analytics() = default;

// Reads the connection's latest error, so call it straight after the SQLite call that failed.
void Analytics::Fail(const std::string& what) const {
  throw AnalyticsError(path_ + ": " + what + ": " + sqlite3_errmsg(db_->handle));
}

// Closes the database on failure, which suits its use in the constructor: the throw means the
// object never comes into being. The reason is copied before sqlite3_free() releases it.
void Analytics::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_->handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string reason = error ? error : "unknown error";
    sqlite3_free(error);
    sqlite3_close(db_->handle);
    db_->handle = nullptr;
    throw AnalyticsError(path_ + ": " + reason);
  }
}

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string_view text) {
  Insert(AnalyticsEventKind::Progression, status, text, 0.0);
}

void Analytics::AddDesignEvent(std::string_view name, double value) {
  // Start merely fills the parameter; Insert() does not store a status word for design events.
  Insert(AnalyticsEventKind::Design, ProgressionStatus::Start, name, value);
}

void Analytics::Insert(AnalyticsEventKind kind, ProgressionStatus status, std::string_view text, double value) {
  Statement s(db_->handle, "INSERT INTO events (kind, status, text, value, time_ms) VALUES (?, ?, ?, ?, ?)");
  bool ok = s.ok();
  if (ok) {
    std::string_view kindText = KindText(kind);
    std::string_view statusText = kind == AnalyticsEventKind::Design ? "" : StatusText(status);
    // Kind and status point to literals that outlive the statement, so SQLite may use them in
    // place. The caller's text has no such guarantee and is copied.
    sqlite3_bind_text(s.get(), 1, kindText.data(), static_cast<int>(kindText.size()), SQLITE_STATIC);
    sqlite3_bind_text(s.get(), 2, statusText.data(), static_cast<int>(statusText.size()), SQLITE_STATIC);
    sqlite3_bind_text(s.get(), 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(s.get(), 4, value);
    sqlite3_bind_int64(s.get(), 5, NowMs());
    ok = sqlite3_step(s.get()) == SQLITE_DONE;
  }
  // The game treats analytics as fire-and-forget, so a write failure is reported, not thrown.
  if (!ok) Log::Error(path_ + ": analytics event not stored: " + sqlite3_errmsg(db_->handle));
}

std::vector<AnalyticsEvent> Analytics::EventsSince(std::int64_t afterId) const {
  // The comparison is strict, so passing the last id already seen does not return that event
  // again; 0 returns every row.
  Statement s(db_->handle, "SELECT id, kind, status, text, value, time_ms, sent FROM events WHERE id > ? ORDER BY id");
  if (!s.ok()) Fail("cannot read events");
  sqlite3_bind_int64(s.get(), 1, afterId);
  std::vector<AnalyticsEvent> events;
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    AnalyticsEvent e;
    e.id = sqlite3_column_int64(s.get(), 0);
    // SQLite's text pointer is good only until the next step, hence the copies into strings. The
    // NOT NULL columns keep a stored null from reaching them.
    std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
    std::string status = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
    e.kind = kind == "design" ? AnalyticsEventKind::Design : AnalyticsEventKind::Progression;
    e.status = status == "complete" ? ProgressionStatus::Complete
               : status == "fail"   ? ProgressionStatus::Fail
                                    : ProgressionStatus::Start;
    e.text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 3));
    e.value = sqlite3_column_double(s.get(), 4);
    e.timeMs = sqlite3_column_int64(s.get(), 5);
    e.sent = sqlite3_column_int(s.get(), 6) != 0;
    events.push_back(std::move(e));
  }
  return events;
}

std::int64_t Analytics::LastEventId() const {
  // MAX over an empty table is NULL; turning it into 0 gives a value that EventsSince() accepts as
  // "from the start".
  Statement s(db_->handle, "SELECT COALESCE(MAX(id), 0) FROM events");
  if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) Fail("cannot read events");
  return sqlite3_column_int64(s.get(), 0);
}

int Analytics::UnsentCount() const {
  Statement s(db_->handle, "SELECT COUNT(*) FROM events WHERE sent = 0");
  if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) Fail("cannot read events");
  return sqlite3_column_int(s.get(), 0);
}

void Analytics::Pump() {
  // Runs first because it can lead to OnAnswer(), which clears posting_ and sets nextAttempt_.
  // After a success the next batch may start in this same call, so a backlog of 250 events goes
  // out as 100, 100 and 50.
  web_.Pump();
  if (settings_.collectorUrl.empty() || posting_ || Clock::now() < nextAttempt_) return;
  PostBatch();
}

void Analytics::PostBatch() {
  Statement s(db_->handle,
              "SELECT id, kind, status, text, value, time_ms FROM events WHERE sent = 0 ORDER BY id LIMIT ?");
  if (!s.ok()) return;
  sqlite3_bind_int(s.get(), 1, kBatchSize);
  nlohmann::json list = nlohmann::json::array();
  std::vector<std::int64_t> ids;
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    ids.push_back(sqlite3_column_int64(s.get(), 0));
    list.push_back({{"id", ids.back()},
                    {"kind", reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))},
                    {"status", reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2))},
                    {"text", reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 3))},
                    {"value", sqlite3_column_double(s.get(), 4)},
                    {"time", sqlite3_column_int64(s.get(), 5)}});
  }
  // Leaves before posting_ is set: with nothing posted, no answer would come to clear it and
  // posting would stop for good.
  if (ids.empty()) return;
  posting_ = true;
  // Invalid UTF-8 in a text is replaced rather than failing the whole batch forever.
  std::string body = nlohmann::json{{"events", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The ids travel with the callback so that the answer marks exactly the rows posted, not events
  // added in the meantime.
  web_.Post(settings_.collectorUrl, std::move(body), "application/json",
            [this, ids](const WebResponse& response) { OnAnswer(ids, response); });
}

void Analytics::OnAnswer(const std::vector<std::int64_t>& ids, const WebResponse& response) {
  // Cleared on failure as well, otherwise the retry could not start.
  posting_ = false;
  if (!response.Succeeded()) {
    // The address is not logged: collector addresses may carry an access token.
    if (backoff_ == 0) Log::Warning("analytics: collector did not accept events, will retry");
    // With an initial 5 and a ceiling of 60 the waits are 5, 10, 20, 40, 60, 60. A nonzero
    // backoff_ also limits the warning above to the first failure in a row.
    backoff_ = backoff_ == 0 ? settings_.retryInitialSeconds : std::min(backoff_ * 2, settings_.retryMaxSeconds);
    nextAttempt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(backoff_));
    return;
  }
  backoff_ = 0;
  nextAttempt_ = {};
  // One transaction, so a batch is marked as a whole; if marking fails the batch is simply
  // posted again later.
  sqlite3_exec(db_->handle, "BEGIN", nullptr, nullptr, nullptr);
  bool ok = true;
  {
    // The block ends the statement's life before the transaction is committed or rolled back.
    Statement s(db_->handle, "UPDATE events SET sent = 1 WHERE id = ?");
    ok = s.ok();
    for (std::int64_t id : ids) {
      if (!ok) break;
      sqlite3_bind_int64(s.get(), 1, id);
      ok = sqlite3_step(s.get()) == SQLITE_DONE;
      // A stepped statement must be reset before it can take the next id.
      sqlite3_reset(s.get());
    }
  }
  if (ok) {
    // Counts the rows just marked, being in the same transaction: with 500 sent rows kept and 100
    // newly marked, the 100 lowest sent ids go. Unsent rows are not touched, however old.
    Statement prune(db_->handle,
                    "DELETE FROM events WHERE sent = 1 AND id NOT IN "
                    "(SELECT id FROM events WHERE sent = 1 ORDER BY id DESC LIMIT ?)");
    ok = prune.ok();
    if (ok) {
      sqlite3_bind_int(prune.get(), 1, kSentKept);
      ok = sqlite3_step(prune.get()) == SQLITE_DONE;
    }
  }
  // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, so it is
  // rolled back too. The message is read first because ROLLBACK replaces it.
  if (!ok || sqlite3_exec(db_->handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Error(path_ + ": cannot mark analytics events sent: " + sqlite3_errmsg(db_->handle));
    sqlite3_exec(db_->handle, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

}  // namespace trelvona
