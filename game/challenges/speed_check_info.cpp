#include "game/challenges/speed_check_info.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(SpeedCheckInfo);

void SpeedCheckInfo::Describe(Fields& f) {
  f.field("targetSpeed", targetSpeed);
  f.field("speedCheckNo", speedCheckNo);
  f.field("speedCheckChildNo", speedCheckChildNo);
}

}  // namespace trelvona
