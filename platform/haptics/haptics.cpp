/*
 * Rumbles game controllers through SDL and keeps a record of the pulses. The open handles live in
 * one list, which a pulse brings up to date before it rumbles. One flag tells whether the
 * controller subsystem started; while it is false a pulse makes no SDL call and is recorded with a
 * count of 0.
 */
#include "platform/haptics/haptics.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

// A variable that is set but empty counts as absent. With the error code, a missing /dev/input
// yields no entries instead of an exception.
bool DisplayOrJoystickPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* v = std::getenv(name); v && *v) return true;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/input", ec)) {
    // rfind at position 0 is a prefix test: js0 matches, event0 does not.
    if (entry.path().filename().string().rfind("js", 0) == 0) return true;
  }
  return false;
}

// The warning pattern: a short, strong buzz.
constexpr unsigned short kWarningLow = 0xC000;
constexpr unsigned short kWarningHigh = 0xFFFF;
constexpr unsigned int kWarningMs = 150;

}  // namespace

Haptics::Haptics(bool useControllers) {
  if (!useControllers || !DisplayOrJoystickPresent()) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Debug(std::string("haptics: no game controller support: ") + SDL_GetError());
    return;
  }
  sdlStarted_ = true;
}

Haptics::~Haptics() {
  // Handles must be closed while the subsystem is still running, so quitting it comes last.
  for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int Haptics::RumbleAll(unsigned short low, unsigned short high, unsigned int milliseconds) {
  if (!sdlStarted_) return 0;
  // Refreshes SDL's device state, so the attachment checks and the joystick list below are
  // current.
  SDL_GameControllerUpdate();
  // Controllers plugged in since the last pulse are picked up here; unplugged ones dropped.
  std::erase_if(controllers_, [](void* c) {
    auto* gc = static_cast<SDL_GameController*>(c);
    if (SDL_GameControllerGetAttached(gc)) return false;
    // Closed before the entry is erased, as the list holds raw pointers and the handle would
    // otherwise leak.
    SDL_GameControllerClose(gc);
    return true;
  });
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool open = false;
    for (void* c : controllers_) {
      // Device indices shift as controllers come and go, so the match uses the instance id.
      // Without it a controller would enter the list again at each pulse and be counted twice.
      open = open || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(static_cast<SDL_GameController*>(c))) == id;
    }
    if (!open) {
      if (SDL_GameController* gc = SDL_GameControllerOpen(i)) controllers_.push_back(gc);
    }
  }
  int rumbled = 0;
  for (void* c : controllers_) {
    // SDL returns -1 for a controller that cannot rumble, so only accepted pulses count.
    if (SDL_GameControllerRumble(static_cast<SDL_GameController*>(c), low, high, milliseconds) == 0) ++rumbled;
  }
  return rumbled;
}

void Haptics::PlayWarning() {
  int rumbled = RumbleAll(kWarningLow, kWarningHigh, kWarningMs);
  if (rumbled == 0) Log::Debug("haptics: warning pulse (no controller to rumble)");
  calls_.push_back({HapticType::Warning, rumbled});
}

}  // namespace trelvona
