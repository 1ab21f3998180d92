#pragma once
// The server's command line and config file: every setting of the service and of the
// executable (log, metrics) is a flag, and each flag is also a key of the TOML file
// named by --config.
#include <string>

#include "server/server_config.h"
#include "server/service_log.h"

namespace trelvona {

struct ServerOptions {
  ServerConfig service;
  std::string logFile;  // empty: stderr
  ServiceLogLevel logLevel = ServiceLogLevel::Info;
  // The HTTP metrics endpoint: off unless a port is given (0 picks a free one).
  int metricsPort = -1;
  std::string metricsHost = "127.0.0.1";

  // Fills the options from the arguments. Returns -1 to run, or the exit code: 0 after
  // --help or --version, 2 after an error (written to stderr).
  int Parse(int argc, char** argv);
};

}  // namespace trelvona
