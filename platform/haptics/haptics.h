#pragma once
// Haptic pulses. A warning pulse rumbles every connected game controller; without one it
// becomes a debug log line. Each call is recorded so tests and scripts can see it.
#include <string>
#include <vector>

namespace trelvona {

enum class HapticType { Warning };

struct HapticCall {
  HapticType type;
  int controllersRumbled;
};

class Haptics {
 public:
  // With `useControllers` false (headless runs, tests) SDL is never touched. Otherwise the
  // controller subsystem is started only when a display or a joystick device exists, and
  // a failure to start it only means no rumble.
  explicit Haptics(bool useControllers);
  ~Haptics();
  Haptics(const Haptics&) = delete;
  Haptics& operator=(const Haptics&) = delete;

  void PlayWarning();
  const std::vector<HapticCall>& Calls() const { return calls_; }
  bool ControllersAvailable() const { return sdlStarted_; }

 private:
  int RumbleAll(unsigned short low, unsigned short high, unsigned int milliseconds);

  bool sdlStarted_ = false;
  std::vector<void*> controllers_;  // SDL_GameController*, opened on first use
  std::vector<HapticCall> calls_;
};

}  // namespace trelvona
