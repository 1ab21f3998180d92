/*
 * Prepares the day parkour level buttons and starts the chosen level. Both steps use shared
 * day-level helpers with the same parkour key, which has to match so that the buttons refreshed
 * and the level loaded belong to one family.
 */
#include "game/levels/parkour_level_controller.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/levels/day_level_list.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

void ParkourLevelController::Describe(Fields& f) {
  f.field("parkourLevelButtons", parkourLevelButtons);
  f.field("parkour", parkour);
  f.field("unlockedImage", unlockedImage);
  f.field("lockedImage", lockedImage);
  f.op("LoadParkourLevel", &ParkourLevelController::LoadParkourLevel);
}

void ParkourLevelController::Start() {
  // Keeps the number the helper returns.
  parkour = RefreshDayLevelButtons(*this, keys::kParkour, parkourLevelButtons, unlockedImage, lockedImage);
}

void ParkourLevelController::LoadParkourLevel(int id) { LoadDayLevel(*this, keys::kParkour, id); }

}  // namespace trelvona
