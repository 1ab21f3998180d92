/*
 * Reads and changes a store's SQLite file behind its back, using the SQLite library directly. Each
 * object owns one connection from constructor to destructor. The row methods prepare a statement,
 * bind the key, step once and finalize before they return or throw. A separate function does the
 * same job through the command-line tool in a child process.
 */
#include "tests/store/raw_database.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace trelvona::testing {
namespace {

// Table names come from the tests themselves, never from data.
std::string CheckedTable(const std::string& table) {
  // A table name cannot be bound as a parameter, so it is joined into the SQL and limited to these
  // two. Other tables are reached through Exec.
  if (table != "secure" && table != "plain") throw std::invalid_argument("unknown table " + table);
  return table;
}

}  // namespace

RawDatabase::RawDatabase(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  // Waits up to two seconds for a lock when a store has the same file open.
  sqlite3_busy_timeout(db_, 2000);
}

RawDatabase::~RawDatabase() { sqlite3_close(db_); }

void RawDatabase::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied first, because the message is freed before the throw.
    std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(sql + ": " + text);
  }
}

std::optional<std::string> RawDatabase::Value(const std::string& table, const std::string& key) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db_, ("SELECT value FROM " + CheckedTable(table) + " WHERE key = ?1").c_str(), -1, &stmt, nullptr);
  // The explicit length keeps keys with embedded zero bytes whole.
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<std::string> value;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(stmt, 0);
    // The blob pointer is valid only until the statement is finalized, so the bytes are copied
    // here.
    value = std::string(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return value;
}

void RawDatabase::SetValue(const std::string& table, const std::string& key, const std::string& bytes) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db_, ("UPDATE " + CheckedTable(table) + " SET value = ?2 WHERE key = ?1").c_str(), -1, &stmt,
                     nullptr);
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  // An UPDATE that matches no row also ends in SQLITE_DONE, so an absent key does not throw.
  if (rc != SQLITE_DONE) throw std::runtime_error("update failed");
}

void RawDatabase::SetType(const std::string& table, const std::string& key, int type) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db_, ("UPDATE " + CheckedTable(table) + " SET type = ?2 WHERE key = ?1").c_str(), -1, &stmt,
                     nullptr);
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 2, type);
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw std::runtime_error("update failed");
}

int RunSqliteTool(const std::string& database, const std::string& sql) {
  pid_t pid = ::fork();
  if (pid == 0) {
    const char* argv[] = {"sqlite3", database.c_str(), sql.c_str(), nullptr};
    ::execv("/usr/bin/sqlite3", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  // 127 means the tool could not be started; -1 means the fork or wait failed or a signal ended
  // it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace trelvona::testing
