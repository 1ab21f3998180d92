/*
 * Binds the drift family's key to the shared day-level list. Start sets the buttons' locks and
 * keeps the unlock counter it gets back, and a press sends its level index to the day city.
 */
#include "game/levels/drift_level_controller.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/levels/day_level_list.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

void DriftLevelController::Describe(Fields& f) {
  f.field("driftLevelButtons", driftLevelButtons);
  f.field("drift", drift);
  f.field("unlockedImage", unlockedImage);
  f.field("lockedImage", lockedImage);
  f.op("LoadDriftLevel", &DriftLevelController::LoadDriftLevel);
}

void DriftLevelController::Start() {
  drift = RefreshDayLevelButtons(*this, keys::kDrift, driftLevelButtons, unlockedImage, lockedImage);
}

void DriftLevelController::LoadDriftLevel(int id) { LoadDayLevel(*this, keys::kDrift, id); }

}  // namespace trelvona
