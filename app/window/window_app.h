#pragma once
// The window build: an SDL2 window with an OpenGL 3.3 core context that plays one game
// (a GameRuntime opened with headless = false) from the menu scene. Each displayed frame
// feeds mouse, touch, keyboard, controller and tilt into the engine, runs one engine
// frame with the real frame time, draws the main camera's 3D view, the canvases and the
// overlays, and hands the playing audio sources to the mixer.
#include <memory>
#include <string>
#include <vector>

namespace trelvona {

class GameRuntime;

struct WindowOptions {
  int width = 1280, height = 720;
  int frames = 0;                 // stop after this many frames (0: until the window closes)
  std::string screenshot;         // PNG of the last frame, written when `frames` is reached
  std::vector<std::string> exec;  // console lines run once the first scene is up
  bool vsync = true;
  // Samples per pixel asked of the display: 0 none, N that many whatever draws them;
  // kAutomatic asks 4 and keeps them only where the GL renderer is not a software one
  // (which pays for every sample: two to four times the frame there).
  static constexpr int kAutomatic = -1;
  int multisample = kAutomatic;
  bool stopOnFailure = false;  // end the run at the first failed exec line
};

struct WindowStats {
  int frames = 0;
  double seconds = 0;           // wall time of the frames after the exec lines
  double tickSeconds = 0;       // of which inside engine.Tick
  std::vector<double> frameMs;  // each of those frames, start to swap
  bool execFailed = false;
};

class WindowApp {
 public:
  explicit WindowApp(WindowOptions options);
  ~WindowApp();
  WindowApp(const WindowApp&) = delete;
  WindowApp& operator=(const WindowApp&) = delete;

  // Opens the window and the GL context; false (with the reason) when there is no
  // usable display or GL 3.3.
  bool Open(std::string& error);
  // Plays until the window closes, the game quits or the frame count is reached; the
  // exit status (0, or 1 when the screenshot could not be written or an exec line failed).
  int Run(GameRuntime& runtime);
  const WindowStats& stats() const { return stats_; }

 private:
  struct Impl;
  struct Session;  // what one Run holds, and its frame's steps
  void LoadSprites(const std::string& contentDir);
  bool StartRenderer(const std::string& contentDir);
  WindowOptions options_;
  WindowStats stats_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trelvona
