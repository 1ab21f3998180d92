/*
 * Writes the service's log lines to stderr or a file. Open picks the stream and then installs a
 * sink that passes lines to Write, which drops those below the chosen level, stamps the rest and
 * flushes. The sink holds this object's address, so the object must stay where it is while the
 * sink is installed.
 */
#include "app/trelvona-server/server_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace trelvona {
namespace {
const char* LevelName(ServiceLogLevel l) {
  switch (l) {
    case ServiceLogLevel::Info: return "info";
    case ServiceLogLevel::Warning: return "warning";
    case ServiceLogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

ServerLog::~ServerLog() {
  // Unhooked before the file is closed, so that a later line is not sent to a closed stream.
  ServiceLog::SetSink(nullptr);
  if (ownsFile_) std::fclose(file_);
}

bool ServerLog::Open(const std::string& path, ServiceLogLevel least, std::string* error) {
  if (path.empty()) {
    file_ = stderr;
  } else {
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
      if (error) *error = "cannot open log file \"" + path + "\": " + std::strerror(errno);
      return false;
    }
    ownsFile_ = true;
  }
  least_ = least;
  ServiceLog::SetSink([this](ServiceLogLevel level, std::string_view text) { Write(level, text); });
  return true;
}

void ServerLog::Write(ServiceLogLevel level, std::string_view text) {
  if (static_cast<int>(level) < static_cast<int>(least_)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // strftime has no milliseconds, so they are taken apart: 1234567 ms since the epoch leaves 567,
  // printed as ".567".
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::fprintf(file_, "%s.%03dZ %s %.*s\n", stamp, static_cast<int>(millis), LevelName(level),
               static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

}  // namespace trelvona
