/*
 * Lists the camera data that SpeedCheck copies when it touches the trigger.
 */
#include "game/challenges/speed_check_info.h"

namespace trelvona {

void SpeedCheckInfo::Describe(Fields& f) {
  f.field("targetSpeed", targetSpeed);
  f.field("speedCheckNo", speedCheckNo);
  f.field("speedCheckChildNo", speedCheckChildNo);
}

}  // namespace trelvona
