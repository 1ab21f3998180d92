#pragma once
// The server's log: every line with its UTC time and level, to stderr or appended to a
// file, from the chosen level up.
#include <cstdio>
#include <string>
#include <string_view>

#include "server/service_log.h"

namespace trelvona {

class ServerLog {
 public:
  ~ServerLog();
  // An empty path writes to stderr. False (with the reason) when the file cannot be opened.
  bool Open(const std::string& path, ServiceLogLevel least, std::string* error);

 private:
  void Write(ServiceLogLevel level, std::string_view text);

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  ServiceLogLevel least_ = ServiceLogLevel::Info;
};

}  // namespace trelvona
