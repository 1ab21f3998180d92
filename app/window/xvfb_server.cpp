/*
 * Runs Xvfb as a child process and reads its display number from a pipe; Start blocks until the
 * newline after the number, and on failure there calls Stop, which ends and reaps the child.
 */
#include "app/window/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace trelvona {

bool XvfbServer::Start(int width, int height, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) return error = "pipe failed", false;
  pid_t pid = fork();
  if (pid < 0) return error = "fork failed", false;
  if (pid == 0) {
    close(fds[0]);
    // The write end stays open across exec, so its number is still valid in Xvfb.
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy left open, a child that died early would not show as end of file.
  close(fds[1]);
  pid_ = pid;
  std::string number;
  // Xvfb writes the display number once it accepts connections; 20 s covers a loaded CI box.
  pollfd p{fds[0], POLLIN, 0};
  while (number.empty() || number.back() != '\n') {
    // The limit applies to each byte's wait, not the whole number.
    if (poll(&p, 1, 20000) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    Stop();
    return error = "Xvfb did not start (is the xvfb package installed?)", false;
  }
  // "99\n" becomes ":99".
  number.pop_back();
  display_ = ":" + number;
  return true;
}

void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  display_.clear();
}

}  // namespace trelvona
