/*
 * Registers the colour code that the rim panel reads by GetComponent.
 */
#include "game/garage/wheel_color_info.h"

namespace trelvona {

void WheelColorInfo::Describe(Fields& f) { f.field("colorHexCode", colorHexCode); }

}  // namespace trelvona
