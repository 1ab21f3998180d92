/*
 * Registers an image's colour, sprite name, fill amount and raycast flag as named fields.
 */
#include "platform/engine/ui/image.h"

namespace trelvona {

void Image::Describe(Fields& f) {
  f.field("color", color);
  f.field("sprite", sprite);
  f.field("fillAmount", fillAmount);
  f.field("raycastTarget", raycastTarget);
}

}  // namespace trelvona
