/*
 * Spawns helper programs and keeps their process ids until Reap() has collected their exit status.
 */
#include "platform/web/process_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/log.h"

extern char** environ;

namespace trelvona {

ProcessLauncher::~ProcessLauncher() { Reap(); }

bool ProcessLauncher::Launch(const std::vector<std::string>& argv) {
  Reap();
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    Log::Warning("cannot start " + argv[0] + ": " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

void ProcessLauncher::Reap() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // waitpid returns 0 for a child still running, which stays listed; ECHILD means there is no
    // such child left to wait for.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

}  // namespace trelvona
