#pragma once
// Opens web pages in the desktop's browser through its opener program. Only http and
// https addresses are accepted. Every accepted address is recorded, so scripts and tests
// can read what was opened; in headless runs nothing is launched.
#include <string>
#include <vector>

#include "platform/web/process_launcher.h"

namespace trelvona {

class UrlOpener {
 public:
  explicit UrlOpener(bool launch = true, std::string program = "xdg-open");

  // False when the address is refused or the opener cannot be started.
  bool Open(const std::string& url);
  const std::vector<std::string>& Opened() const { return opened_; }
  static bool IsWebAddress(const std::string& url);

 private:
  bool launch_;
  std::string program_;
  std::vector<std::string> opened_;
  ProcessLauncher launcher_;
};

}  // namespace trelvona
