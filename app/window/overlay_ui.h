#pragma once
// What the window draws over the game with Dear ImGui: the full-screen ad of the local
// ad provider, the tamper panel, the unsaved-progress banner and the console. Each blocks the game's own input while
// it is up (the console only the keyboard).
#include <string>

namespace trelvona {

class Console;
class LocalAdProvider;
class ProfileAlerts;
class Letterbox;
class TamperPanel;

class OverlayUi {
 public:
  // True while the ad covers the screen.
  static bool DrawAd(LocalAdProvider* ads, const Letterbox& box);
  static bool DrawTamper(TamperPanel& panel, const Letterbox& box);
  // The banner that says progress is not being saved; it takes no input.
  static bool DrawUnsaved(const ProfileAlerts* alerts, const Letterbox& box);
  // The console window at the top; `input` is the line being typed. Returns true when a
  // line was entered (left in `entered`).
  bool DrawConsole(Console& console, const Letterbox& box, std::string& entered);

 private:
  char buffer_[512] = {};
  bool focusNext_ = true;
  size_t recall_ = 0;
  bool scrollDown_ = false;
};

}  // namespace trelvona
