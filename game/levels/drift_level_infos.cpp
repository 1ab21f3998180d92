#include "game/levels/drift_level_infos.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(DriftLevelInfos);

void DriftLevelInfos::Describe(Fields& f) {
  f.field("finishPoint", finishPoint);
  f.field("levelTime", levelTime);
  f.field("levelScore", levelScore);
}

}  // namespace trelvona
