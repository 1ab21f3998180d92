/*
 * Prepares the day parking level buttons and starts the chosen level. Start and LoadParkingLevel
 * both go through shared day-level helpers with the same parking key, and Start keeps the number
 * the refresh returns in parking.
 */
#include "game/levels/level_controller.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/levels/day_level_list.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

void LevelController::Describe(Fields& f) {
  f.field("levelButtons", levelButtons);
  f.field("parking", parking);
  f.field("unlockedImage", unlockedImage);
  f.field("lockedImage", lockedImage);
  f.field("levelNo", levelNo);
  f.op("LoadParkingLevel", &LevelController::LoadParkingLevel);
}

void LevelController::Start() {
  // Overwrites whatever mode the profile still held.
  SecurePrefs(*this).SetString(keys::kGameMode, std::string(keys::kGameModeNone));
  parking = RefreshDayLevelButtons(*this, keys::kParking, levelButtons, unlockedImage, lockedImage);
}

void LevelController::LoadParkingLevel(int id) { LoadDayLevel(*this, keys::kParking, id); }

}  // namespace trelvona
