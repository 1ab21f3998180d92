/*
 * Log::Write echoes a line to stderr if its level is switched on, appends it to a bounded capture,
 * then hands it to the registered sinks. All functions share one LogState guarded by one
 * non-recursive mutex, so code holding the lock must not call a Log function that locks again.
 * Readers address lines by a running index that neither trimming nor clearing resets, which is how
 * LogCapture finds what was written since it began.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <map>

namespace trelvona {
namespace {
struct LogState {
  std::vector<LogLine> lines;
  size_t dropped = 0;  // lines trimmed from the front of the capture
  bool echoDebug = false;
  bool echoWarn = true;
  int nextSink = 1;
  std::map<int, Log::Sink> sinks;
};
LogState& State() {
  static LogState state;
  return state;
}
// The capture keeps a bounded tail so a long session cannot grow it without limit.
constexpr size_t kMaxCaptured = 200000;
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
  }
  return "";
}
}  // namespace

std::mutex& Log::Mutex() {
  static std::mutex m;
  return m;
}

void Log::Write(LogLevel level, std::string_view text) {
  std::vector<Sink> sinks;
  LogLine line{level, std::string(text)};
  {
    std::lock_guard lock(Mutex());
    auto& s = State();
    // Errors share the warning switch, so silencing warnings silences errors on stderr too; the
    // capture and the sinks still get them.
    bool echo = level == LogLevel::Debug ? s.echoDebug : s.echoWarn;
    if (echo) std::fprintf(stderr, "%s%s\n", Prefix(level), line.text.c_str());
    if (s.lines.size() >= kMaxCaptured) {
      // Half goes at once so the costly front erase is rare: with 200000 lines held, the next
      // write drops 100000, keeps 100001 and raises dropped by 100000.
      size_t cut = kMaxCaptured / 2;
      s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(cut));
      s.dropped += cut;
    }
    s.lines.push_back(line);
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  // Sinks run on copies after the lock is released, so a sink may call Log functions itself
  // without deadlocking.
  for (auto& sink : sinks) sink(line);
}

std::vector<LogLine> Log::Lines() {
  std::lock_guard lock(Mutex());
  return State().lines;
}

size_t Log::Count() {
  std::lock_guard lock(Mutex());
  return State().dropped + State().lines.size();
}

std::vector<LogLine> Log::LinesSince(size_t from) {
  std::lock_guard lock(Mutex());
  auto& s = State();
  // Turns a running index into a position in the vector: from 100500 with 100000 dropped starts at
  // 500. An index older than the kept tail starts at the oldest line left.
  size_t begin = from > s.dropped ? from - s.dropped : 0;
  if (begin >= s.lines.size()) return {};
  return {s.lines.begin() + static_cast<long>(begin), s.lines.end()};
}

void Log::Clear() {
  std::lock_guard lock(Mutex());
  // Cleared lines move into dropped, so Count() does not fall and indices taken earlier stay
  // valid.
  State().dropped += State().lines.size();
  State().lines.clear();
}

void Log::SetEcho(bool debugToStderr, bool warningsToStderr) {
  std::lock_guard lock(Mutex());
  State().echoDebug = debugToStderr;
  State().echoWarn = warningsToStderr;
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(Mutex());
  int id = State().nextSink++;
  State().sinks[id] = std::move(sink);
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(Mutex());
  State().sinks.erase(id);
}

// Count() takes the mutex itself, so it has to finish in the initializer list before the body
// locks.
LogCapture::LogCapture() : start_(Log::Count()) {
  std::lock_guard lock(Log::Mutex());
  oldDebug_ = State().echoDebug;
  oldWarn_ = State().echoWarn;
  State().echoDebug = false;
  State().echoWarn = false;
}

// Puts back the switches found at construction, so nested captures must end in reverse order.
LogCapture::~LogCapture() {
  std::lock_guard lock(Log::Mutex());
  State().echoDebug = oldDebug_;
  State().echoWarn = oldWarn_;
}

std::vector<LogLine> LogCapture::Lines() const { return Log::LinesSince(start_); }

bool LogCapture::Contains(std::string_view text) const { return CountContaining(text) > 0; }

int LogCapture::CountContaining(std::string_view text) const {
  int n = 0;
  for (auto& line : Lines())
    if (line.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace trelvona
