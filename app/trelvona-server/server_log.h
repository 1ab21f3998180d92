#pragma once
// The server's log: every line with its UTC time and level, to stderr or appended to a
// file, from the chosen level up.
#include <cstdio>
#include <string>

#include "platform/engine/log.h"

namespace trelvona {

class ServerLog {
 public:
  ~ServerLog();
  // An empty path writes to stderr. False (with the reason) when the file cannot be opened.
  bool Open(const std::string& path, LogLevel least, std::string* error);

 private:
  void Write(const LogLine& line);

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  LogLevel least_ = LogLevel::Debug;
  int sink_ = 0;
};

}  // namespace trelvona
