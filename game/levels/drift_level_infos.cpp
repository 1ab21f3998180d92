/*
 * Registers the drift level's finish object, time limit and target score.
 */
#include "game/levels/drift_level_infos.h"

namespace trelvona {

void DriftLevelInfos::Describe(Fields& f) {
  f.field("finishPoint", finishPoint);
  f.field("levelTime", levelTime);
  f.field("levelScore", levelScore);
}

}  // namespace trelvona
