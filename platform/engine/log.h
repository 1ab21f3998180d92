#pragma once
// The debug log: single lines at three levels, written to stderr and kept in a capture
// that tests and the script runner read back.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace trelvona {

enum class LogLevel { Debug, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  // Every line written since the process started (or the last Clear).
  static std::vector<LogLine> Lines();
  static size_t Count();
  // Lines from index `from` on; used by readers that remember where they stopped.
  static std::vector<LogLine> LinesSince(size_t from);
  static void Clear();

  // Debug lines go to stderr only when verbose; warnings and errors always do.
  static void SetEcho(bool debugToStderr, bool warningsToStderr = true);

  // A sink sees every line as it is written (the window console uses one).
  using Sink = std::function<void(const LogLine&)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

 private:
  friend class LogCapture;
  static std::mutex& Mutex();
};

// Silences and collects log output for the duration of a scope; tests check what an
// operation logged without the noise reaching stderr.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<LogLine> Lines() const;
  bool Contains(std::string_view text) const;
  int CountContaining(std::string_view text) const;

 private:
  size_t start_;
  bool oldDebug_, oldWarn_;
};

}  // namespace trelvona
