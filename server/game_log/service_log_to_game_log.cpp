/*
 * Routes the service log's lines into the game's log through a sink; Info lines arrive as Debug,
 * warnings and errors keep their level.
 */
#include "server/game_log/service_log_to_game_log.h"

#include "platform/engine/log.h"
#include "server/service_log.h"

namespace trelvona {

void SendServiceLogToGameLog() {
  ServiceLog::SetSink([](ServiceLogLevel level, std::string_view text) {
    switch (level) {
      case ServiceLogLevel::Info: Log::Debug(text); break;
      case ServiceLogLevel::Warning: Log::Warning(text); break;
      case ServiceLogLevel::Error: Log::Error(text); break;
    }
  });
}

}  // namespace trelvona
