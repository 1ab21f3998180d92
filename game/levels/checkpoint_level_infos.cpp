/*
 * Registers the level's time limit under the name levelTime.
 */
#include "game/levels/checkpoint_level_infos.h"

namespace trelvona {

void CheckpointLevelInfos::Describe(Fields& f) { f.field("levelTime", levelTime); }

}  // namespace trelvona
