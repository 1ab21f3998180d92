#include "app/trelvona-server/server_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace trelvona {
namespace {
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

ServerLog::~ServerLog() {
  if (sink_) Log::RemoveSink(sink_);
  if (ownsFile_) std::fclose(file_);
}

bool ServerLog::Open(const std::string& path, LogLevel least, std::string* error) {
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
  // This sink writes every line; the default echo would write them a second time.
  Log::SetEcho(false, false);
  sink_ = Log::AddSink([this](const LogLine& line) { Write(line); });
  return true;
}

void ServerLog::Write(const LogLine& line) {
  if (static_cast<int>(line.level) < static_cast<int>(least_)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::fprintf(file_, "%s.%03dZ %s %s\n", stamp, static_cast<int>(millis), LevelName(line.level), line.text.c_str());
  std::fflush(file_);
}

}  // namespace trelvona
