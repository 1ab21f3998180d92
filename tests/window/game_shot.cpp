/*
 * Runs the game as a child process on a virtual X display and hands back its picture, its output
 * and its exit status. Both Run overloads lead to RunIn, which brings up the display, then calls
 * Start to spawn the shell command and Finish to wait for it and load the results. The run's name
 * decides where the picture, log and data directory go. A positive pid_ means a child that has not
 * been reaped yet, and both Finish and the destructor act on it.
 */
#include "tests/window/game_shot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/window/xvfb_server.h"

extern char** environ;

namespace trelvona {

namespace fs = std::filesystem;

namespace {

// Wraps a word in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Under the address sanitizer, the leak check runs after the GL driver has been unloaded,
// so the driver's allocations would show without a module to suppress them by. Preloading
// the driver (after the sanitizer runtime, which must come first) keeps it mapped.
std::string DriverPreload() {
#ifdef __SANITIZE_ADDRESS__
  std::ifstream maps("/proc/self/maps");
  std::string line, asan;
  while (std::getline(maps, line)) {
    size_t at = line.find('/');
    // In a maps line the first slash starts the mapped file's path, so the rest of the line is the
    // library to preload.
    if (at != std::string::npos && line.find("libasan.so") != std::string::npos) {
      asan = line.substr(at);
      break;
    }
  }
  // Without a shared sanitizer runtime in this process there is nothing to put first, so no
  // preload is set.
  if (asan.empty()) return "";
  std::string preload = asan + " libGLX_mesa.so.0";
  for (const char* dri : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
    if (fs::exists(dri)) {
      preload += std::string(" ") + dri;
      break;
    }
  // The leading space matters: Command appends this straight after the previous variable.
  return " LD_PRELOAD=" + Quote(preload);
#else
  return "";
#endif
}

}  // namespace

GameShot::GameShot(std::string name, int frames, std::vector<std::string> exec)
    : name_(std::move(name)), frames_(frames), exec_(std::move(exec)) {
  fs::create_directories(TRELVONA_SCREENSHOT_DIR);
  png_ = std::string(TRELVONA_SCREENSHOT_DIR) + "/" + name_ + ".png";
  logPath_ = std::string(TRELVONA_SCREENSHOT_DIR) + "/" + name_ + ".log";
  // The process id keeps data directories of concurrent test processes apart; the picture and log
  // have no such suffix, so runs sharing a name share those files.
  dataDir_ = (fs::temp_directory_path() / ("trelvona-shot-" + name_ + "-" + std::to_string(::getpid()))).string();
}

GameShot::~GameShot() {
  // Reached with a live child only when Finish did not run to its end. The negative id signals the
  // whole process group, and the wait reaps the child.
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(dataDir_, ec);
}

std::string GameShot::Command(const std::string& display) const {
  // `exec` makes the game itself the spawned process, so a kill reaches it. A fixed seed
  // puts free drive at the same spawn point every run, so a picture is the same each time.
  std::string cmd = "exec env DISPLAY=" + display + " LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy" +
                    " XDG_CONFIG_HOME=" + Quote(dataDir_) +
                    " LSAN_OPTIONS=suppressions=" + Quote(TRELVONA_LSAN_SUPPRESSIONS) + DriverPreload() + " " +
                    Quote(TRELVONA_EXE) + (window.development ? " --dev" : "") + " --seed 1 --size " +
                    std::to_string(window.width) + "x" + std::to_string(window.height) + " --frames " +
                    std::to_string(frames_) + " --screenshot " + Quote(png_) + " --data-dir " + Quote(dataDir_);
  // Each script line becomes its own quoted --exec argument, in the order given.
  for (auto& line : exec_) cmd += " --exec " + Quote(line);
  return cmd + " > " + Quote(logPath_) + " 2>&1";
}

bool GameShot::Start(const std::string& display, std::string& error) {
  // What an earlier run left must not pass for this one's picture or output.
  fs::remove(png_);
  fs::remove(logPath_);
  fs::remove_all(dataDir_);
  // The hook runs after the wipe and before the spawn, so the game finds the files it puts there.
  if (prepare) {
    fs::create_directories(dataDir_);
    prepare(dataDir_);
  }
  std::string cmd = Command(display);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so the kill after a timeout also reaches what it started.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // posix_spawn returns the error number itself, so the text comes from rc and not from errno. A
    // game that the shell cannot execute is not caught here; it shows up as the exit status in
    // Finish.
    error = "cannot start the game: " + std::string(std::strerror(rc));
    return false;
  }
  pid_ = pid;
  return true;
}

std::string GameShot::Output() const {
  std::ifstream log(logPath_);
  std::stringstream ss;
  ss << log.rdbuf();
  return ss.str();
}

Shot GameShot::Finish(double seconds) {
  Shot shot;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int rc = 0;
  while (pid_ > 0) {
    // WNOHANG returns 0 while the child still runs, which lets the loop check the deadline between
    // 20 ms sleeps.
    pid_t done = ::waitpid(pid_, &rc, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      // A child ended by a signal has no exit code and is reported as -1.
      shot.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      // Clearing the id stops the destructor from signalling a process group that is already gone.
      pid_ = -1;
      ADD_FAILURE() << name_ << " did not finish within " << seconds << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read once the wait is over, so the log also holds what the game wrote last, even after a
  // timeout.
  shot.log = Output();
  std::string error;
  if (!PngReader::Load(png_, shot.image, error)) ADD_FAILURE() << error << "\n" << shot.log;
  return shot;
}

Shot GameShot::Run(const std::string& name, int frames, const std::vector<std::string>& exec,
                   const std::function<void(const std::string& dataDir)>& prepare) {
  return RunIn(ShotWindow{}, name, frames, exec, prepare);
}

Shot GameShot::Run(const ShotWindow& window, const std::string& name, int frames,
                   const std::vector<std::string>& exec) {
  return RunIn(window, name, frames, exec, nullptr);
}

Shot GameShot::RunIn(const ShotWindow& window, const std::string& name, int frames,
                     const std::vector<std::string>& exec,
                     const std::function<void(const std::string& dataDir)>& prepare) {
  // Declared before the game, so it is destroyed after it and the display outlasts the child.
  XvfbServer x;
  std::string error;
  if (!x.Start(window.width, window.height, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  GameShot game(name, frames, exec);
  game.prepare = prepare;
  game.window = window;
  if (!game.Start(x.display(), error)) {
    ADD_FAILURE() << error;
    return {};
  }
  return game.Finish(120);
}

// Builds the script line that prints a widget's screen rectangle. A reference with a space is
// quoted together with its suffix, as in print "/Main Menu/Play.screenRect".
std::string PrintRect(const std::string& ref) {
  std::string word = ref + ".screenRect";
  return "print " + (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
}

// Looks for the echoed command, then reads four integers from the text after it. The first echo
// wins if the same reference was printed twice. On false, out may already hold some of the
// numbers.
bool PrintedRect(const std::string& output, const std::string& ref, PixelRect& out) {
  std::string echo = "> " + PrintRect(ref) + "\n";
  size_t at = output.find(echo);
  if (at == std::string::npos) return false;
  return std::sscanf(output.c_str() + at + echo.size(), "%d %d %d %d", &out.x0, &out.y0, &out.x1, &out.y1) == 4;
}

}  // namespace trelvona
