/*
 * Carries a colour code that the neon panel looks up by object name.
 */
#include "game/garage/neon_lights_color_info.h"

namespace trelvona {

void NeonLightsColorInfo::Describe(Fields& f) { f.field("colorHexCode", colorHexCode); }

}  // namespace trelvona
