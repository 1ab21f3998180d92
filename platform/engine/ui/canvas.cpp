/*
 * Registers a canvas's sorting order and reference size as named fields.
 */
#include "platform/engine/ui/canvas.h"

namespace trelvona {

void Canvas::Describe(Fields& f) {
  f.field("sortingOrder", sortingOrder);
  f.field("referenceWidth", referenceWidth);
  f.field("referenceHeight", referenceHeight);
}

}  // namespace trelvona
