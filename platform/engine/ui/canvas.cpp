#include "platform/engine/ui/canvas.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Canvas);

void Canvas::Describe(Fields& f) {
  f.field("sortingOrder", sortingOrder);
  f.field("referenceWidth", referenceWidth);
  f.field("referenceHeight", referenceHeight);
}

}  // namespace trelvona
