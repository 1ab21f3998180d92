#pragma once
#include <string>

namespace trelvona {

// What a finished request hands back. `status` is the HTTP status, or 0 when no answer
// arrived (unreachable host, timeout, offline, cancelled transfer); then `text` is empty
// and `error` says why.
struct WebResponse {
  long status = 0;
  std::string text;
  std::string error;
  bool Succeeded() const { return status >= 200 && status < 300; }
};

}  // namespace trelvona
