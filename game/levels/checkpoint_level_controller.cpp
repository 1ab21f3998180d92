/*
 * Binds the checkpoint family's key to the shared day-level list. Start locks or unlocks the
 * buttons and keeps the returned unlock counter, and a press passes its level index on to be
 * stored before the day city loads.
 */
#include "game/levels/checkpoint_level_controller.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/levels/day_level_list.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

void CheckpointLevelController::Describe(Fields& f) {
  f.field("levelButtons", levelButtons);
  f.field("checkpoint", checkpoint);
  f.field("unlockedImage", unlockedImage);
  f.field("lockedImage", lockedImage);
  f.field("levelNo", levelNo);
  f.op("LoadCheckpointLevel", &CheckpointLevelController::LoadCheckpointLevel);
}

void CheckpointLevelController::Start() {
  checkpoint = RefreshDayLevelButtons(*this, keys::kCheckpoint, levelButtons, unlockedImage, lockedImage);
}

void CheckpointLevelController::LoadCheckpointLevel(int id) { LoadDayLevel(*this, keys::kCheckpoint, id); }

}  // namespace trelvona
