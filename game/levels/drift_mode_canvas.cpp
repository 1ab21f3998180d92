/*
 * Ties the drift result canvas to the shared result helpers. Start writes the completed-level line
 * from the drift level index key, and the next-level button passes the same key.
 */
#include "game/levels/drift_mode_canvas.h"

#include "game/core/profile_keys.h"
#include "game/levels/result_canvas.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void DriftModeCanvas::Describe(Fields& f) {
  f.field("driftCompletedLevel", driftCompletedLevel);
  f.op("DriftNextLevel", &DriftModeCanvas::DriftNextLevel);
  f.op("MainMenu", &DriftModeCanvas::MainMenu);
  f.op("Restart", &DriftModeCanvas::Restart);
}

void DriftModeCanvas::Start() {
  if (driftCompletedLevel) driftCompletedLevel->text = CompletedLevelLine(*this, keys::kDriftLevelID);
}

void DriftModeCanvas::DriftNextLevel() { LoadNextByName(*this, keys::kDriftLevelID); }
// Menu and restart take no family key because neither changes the level.
void DriftModeCanvas::MainMenu() { LoadMainMenuByName(*this); }
void DriftModeCanvas::Restart() { ReloadCurrentByName(*this); }

}  // namespace trelvona
