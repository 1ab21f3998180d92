#pragma once
// Starts desktop helpers (the URL opener, the notification sender) with an argument
// vector and no shell, so nothing in an argument is ever interpreted. The caller does
// not wait: finished children are reaped on later calls and at destruction.
#include <sys/types.h>

#include <string>
#include <vector>

namespace trelvona {

class ProcessLauncher {
 public:
  ProcessLauncher() = default;
  ~ProcessLauncher();
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // argv[0] is looked up on PATH. Returns false (and logs why) when it cannot start.
  bool Launch(const std::vector<std::string>& argv);
  void Reap();

 private:
  std::vector<pid_t> children_;
};

}  // namespace trelvona
