/*
 * Ties the checkpoint result canvas to the shared result helpers. Start writes the completed-level
 * line from the family's stored level index key, and the next-level button passes that same key.
 */
#include "game/levels/checkpoint_mode_canvas.h"

#include "game/core/profile_keys.h"
#include "game/levels/result_canvas.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void CheckpointModeCanvas::Describe(Fields& f) {
  f.field("levelCompletedLevel", levelCompletedLevel);
  f.op("CheckpointNextLevel", &CheckpointModeCanvas::CheckpointNextLevel);
  f.op("MainMenu", &CheckpointModeCanvas::MainMenu);
  f.op("Restart", &CheckpointModeCanvas::Restart);
}

void CheckpointModeCanvas::Start() {
  if (levelCompletedLevel) levelCompletedLevel->text = CompletedLevelLine(*this, keys::kCheckpointLevelID);
}

// Menu and restart need no family key, since neither picks a level.
void CheckpointModeCanvas::CheckpointNextLevel() { LoadNextByName(*this, keys::kCheckpointLevelID); }
void CheckpointModeCanvas::MainMenu() { LoadMainMenuByName(*this); }
void CheckpointModeCanvas::Restart() { ReloadCurrentByName(*this); }

}  // namespace trelvona
