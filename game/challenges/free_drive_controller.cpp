/*
 * Sends the player from the menu into a city without a level. Both buttons go through Load and
 * differ only in the city and the game mode they pass.
 */
#include "game/challenges/free_drive_controller.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "platform/engine/log.h"

namespace trelvona {

void FreeDriveController::Describe(Fields& f) {
  f.op("LoadFreeDrive", &FreeDriveController::LoadFreeDrive);
  f.op("LoadFreeDriveNight", &FreeDriveController::LoadFreeDriveNight);
}

void FreeDriveController::LoadFreeDrive() { Load(challenges::kDayCity, keys::kGameModeFreeDrive); }
void FreeDriveController::LoadFreeDriveNight() { Load(challenges::kNightCity, keys::kGameModeFreeDriveNight); }

// The loader runs in the background, so the mode is written before the city starts.
void FreeDriveController::Load(int city, std::string_view mode) {
  // Without a loader no city is opened, yet the mode is still stored and the interstitial still
  // requested.
  if (auto* loader = SceneLoader::Instance(engine()))
    loader->ChangeScene(city);
  else
    Log::Debug("FreeDriveController: no scene loader");
  SecurePrefs(*this).SetString(keys::kGameMode, std::string(mode));
  challenges::ShowInterstitial(*this);
}

}  // namespace trelvona
