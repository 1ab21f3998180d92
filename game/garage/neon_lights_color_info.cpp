#include "game/garage/neon_lights_color_info.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(NeonLightsColorInfo);

void NeonLightsColorInfo::Describe(Fields& f) { f.field("colorHexCode", colorHexCode); }

}  // namespace trelvona
