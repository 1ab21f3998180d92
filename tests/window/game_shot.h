#pragma once
// One run of the window build under Xvfb with Mesa's software OpenGL, for the screenshot
// tests: the game plays a few frames after its --exec lines and writes the last one as
// a PNG, which stays in the build folder's screenshots/ with the run's output beside it.
#include <functional>
#include <string>
#include <vector>

#include "app/window/png_reader.h"

namespace trelvona {

struct Shot {
  PngImage image;
  std::string log;
  int status = -1;
};

// A screen rectangle in pixels from the top-left, as the console's `.screenRect` prints it.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

// The window a run plays in, and whether it is a development build (whose loading screen
// goes as soon as the scene is in).
struct ShotWindow {
  int width = 1280, height = 720;
  bool development = true;
};

class GameShot {
 public:
  GameShot(std::string name, int frames, std::vector<std::string> exec);
  ~GameShot();  // a run still going is killed
  GameShot(const GameShot&) = delete;
  GameShot& operator=(const GameShot&) = delete;

  // Starts the game in the background on the given X display; false with the reason.
  bool Start(const std::string& display, std::string& error);
  // What the run has printed so far.
  std::string Output() const;
  // Waits at most `seconds` for the run to end (killing it after that) and loads its
  // picture; a missing or broken picture is a test failure.
  Shot Finish(double seconds);

  // On its own display: starts, finishes within two minutes. `prepare`, when given, is
  // called with the run's empty data directory before the game starts (a profile to
  // start from).
  static Shot Run(const std::string& name, int frames, const std::vector<std::string>& exec,
                  const std::function<void(const std::string& dataDir)>& prepare = nullptr);

  // The same in the given window, on a display of its size.
  static Shot Run(const ShotWindow& window, const std::string& name, int frames, const std::vector<std::string>& exec);

  std::function<void(const std::string& dataDir)> prepare;
  ShotWindow window;

 private:
  static Shot RunIn(const ShotWindow& window, const std::string& name, int frames, const std::vector<std::string>& exec,
                    const std::function<void(const std::string& dataDir)>& prepare);
  std::string Command(const std::string& display) const;
  std::string name_, png_, logPath_, dataDir_;
  int frames_;
  std::vector<std::string> exec_;
  int pid_ = -1;
};

// The console line that prints REF's rectangle, quoted when the path has blanks.
std::string PrintRect(const std::string& ref);
// The rectangle printed for `print REF.screenRect` in a run's output; false when the
// output has no such line.
bool PrintedRect(const std::string& output, const std::string& ref, PixelRect& out);

}  // namespace trelvona
