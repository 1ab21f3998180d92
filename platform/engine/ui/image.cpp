#include "platform/engine/ui/image.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Image);

void Image::Describe(Fields& f) {
  f.field("color", color);
  f.field("sprite", sprite);
  f.field("fillAmount", fillAmount);
  f.field("raycastTarget", raycastTarget);
}

}  // namespace trelvona
