/*
 * Runs the pause panel: it stops and restarts game time, and leads to a restart, the menu or the
 * next level. The stored game mode steers it, deciding which buttons are locked and whether time
 * may stop. Time scale belongs to the engine and not to this panel, so each way out of a pause
 * sets it back to 1, except Resume in an online room, where Pause never changed it.
 */
#include "game/levels/pause_menu.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/levels/level_ads.h"
#include "game/levels/level_completed_menu.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/net/room_client.h"

namespace trelvona {

namespace {
constexpr int kMenuScene = 0;
}  // namespace

void PauseMenu::Describe(Fields& f) {
  f.field("skipLevel", skipLevel);
  f.field("restart", restart);
  f.op("Pause", &PauseMenu::Pause);
  f.op("Resume", &PauseMenu::Resume);
  f.op("Restart", &PauseMenu::Restart);
  f.op("MainMenu", &PauseMenu::MainMenu);
  f.op("SkipLevel", &PauseMenu::SkipLevel);
}

void PauseMenu::Start() { LockButtonsForMode(); }
// Repeated on every showing, so a mode stored since Start is taken into account.
void PauseMenu::OnEnable() { LockButtonsForMode(); }

bool PauseMenu::Online() const {
  return SecurePrefs(*this).GetString(keys::kGameMode, "") == keys::kGameModeMultiplayer;
}

void PauseMenu::LockButtonsForMode() {
  std::string mode = SecurePrefs(*this).GetString(keys::kGameMode, "");
  bool noLevel =
      mode == keys::kGameModeFreeDrive || mode == keys::kGameModeFreeDriveNight || mode == keys::kGameModeMultiplayer;
  // A test drive is one paid run: restarting or skipping would start a fresh one for free.
  bool testDrive = mode == keys::kGameModeTestDrive;
  // Buttons are only ever locked here, never unlocked. Free drive loses skip but keeps restart,
  // while multiplayer and test drives lose both.
  if ((noLevel || testDrive) && skipLevel) skipLevel->interactable = false;
  if ((mode == keys::kGameModeMultiplayer || testDrive) && restart) restart->interactable = false;
}

// The panel is this component's own object: pausing shows it, resuming hides it.
void PauseMenu::Pause() {
  if (!Online()) engine().time().timeScale = 0;
  // The pause flag is stored in online rooms too, although time keeps running there.
  PlainPrefs(*this).SetInt(keys::kPause, 1);
  gameObject()->SetActive(true);
}

void PauseMenu::Resume() {
  if (!Online()) engine().time().timeScale = 1;
  PlainPrefs(*this).SetInt(keys::kPause, 0);
  gameObject()->SetActive(false);
}

void PauseMenu::Restart() {
  if (auto* loader = SceneLoader::Instance(engine())) loader->ChangeScene(CurrentCity(*this));
  // Without this, the zero set by Pause would carry over into the reloaded city.
  engine().time().timeScale = 1;
}

void PauseMenu::MainMenu() {
  if (auto* loader = SceneLoader::Instance(engine())) loader->ChangeScene(kMenuScene);
  // The room is left before the lobby, and only when the stored mode is multiplayer.
  if (Online()) {
    if (auto* room = engine().Service<RoomClient>()) {
      room->LeaveRoom();
      room->LeaveLobby();
    }
  }
  engine().time().timeScale = 1;
  ShowLevelInterstitial(*this);
}

void PauseMenu::SkipLevel() {
  ShowLevelRewarded(*this, [this](bool rewarded) {
    // Without the reward nothing changes, and the game stays paused.
    if (!rewarded) return;
    engine().time().timeScale = 1;
    LoadNextLevelOfCurrentFamily(*this, true);
  });
}

}  // namespace trelvona
