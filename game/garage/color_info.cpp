/*
 * Lists a colour's price, paint values and kind by name for the engine; the component itself holds
 * no behaviour.
 */
#include "game/garage/color_info.h"

namespace trelvona {

void ColorInfo::Describe(Fields& f) {
  f.field("colorPrice", colorPrice);
  f.field("colorHexCode", colorHexCode);
  f.field("specularHexCode", specularHexCode);
  f.field("smoothness", smoothness);
  f.field("camouflage", camouflage);
  f.field("camouflageName", camouflageName);
  f.field("colorType", colorType);
}

}  // namespace trelvona
