#pragma once
// The room service's own log: single lines at three levels. Until whoever runs the
// service hands them elsewhere, warnings and errors go to stderr; the server program
// writes every line stamped to its log file, and a game that hosts the service passes
// them on to its own log (server/game_log/).
#include <functional>
#include <string_view>

namespace trelvona {

enum class ServiceLogLevel { Info, Warning, Error };

class ServiceLog {
 public:
  static void Info(std::string_view text) { Write(ServiceLogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(ServiceLogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(ServiceLogLevel::Error, text); }
  // Safe from any thread: the service may run on a thread of its own.
  static void Write(ServiceLogLevel level, std::string_view text);

  // Every line goes to `sink` from now on; an empty sink brings back the stderr default.
  using Sink = std::function<void(ServiceLogLevel, std::string_view)>;
  static void SetSink(Sink sink);
};

}  // namespace trelvona
