#include "game/levels/parkour_info.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(ParkourInfo);

void ParkourInfo::Describe(Fields& f) { f.field("parkingArea", parkingArea); }

}  // namespace trelvona
