#include "game/levels/checkpoint_level_infos.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(CheckpointLevelInfos);

void CheckpointLevelInfos::Describe(Fields& f) { f.field("levelTime", levelTime); }

}  // namespace trelvona
