/*
 * Hands each line to the installed sink or, without one, writes warnings and errors to stderr.
 */
#include "server/service_log.h"

#include <cstdio>
#include <mutex>

namespace trelvona {
namespace {
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
ServiceLog::Sink& CurrentSink() {
  static ServiceLog::Sink sink;
  return sink;
}
}  // namespace

void ServiceLog::Write(ServiceLogLevel level, std::string_view text) {
  // Held while the sink runs, so lines never overlap, and a sink that logs or calls SetSink would
  // lock it twice.
  std::lock_guard<std::mutex> lock(Mutex());
  if (const Sink& sink = CurrentSink()) {
    sink(level, text);
  } else if (level != ServiceLogLevel::Info) {
    const char* prefix = level == ServiceLogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
}

void ServiceLog::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(Mutex());
  CurrentSink() = std::move(sink);
}

}  // namespace trelvona
