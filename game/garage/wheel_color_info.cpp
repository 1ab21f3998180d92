#include "game/garage/wheel_color_info.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(WheelColorInfo);

void WheelColorInfo::Describe(Fields& f) { f.field("colorHexCode", colorHexCode); }

}  // namespace trelvona
