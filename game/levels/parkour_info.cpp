/*
 * Describes the slot list of a parkour level as parkingArea.
 */
#include "game/levels/parkour_info.h"

namespace trelvona {

void ParkourInfo::Describe(Fields& f) { f.field("parkingArea", parkingArea); }

}  // namespace trelvona
