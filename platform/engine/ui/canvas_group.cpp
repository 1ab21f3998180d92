/*
 * Registers a canvas group's alpha and two input flags as named fields.
 */
#include "platform/engine/ui/canvas_group.h"

namespace trelvona {

void CanvasGroup::Describe(Fields& f) {
  f.field("alpha", alpha);
  f.field("interactable", interactable);
  f.field("blocksRaycasts", blocksRaycasts);
}

}  // namespace trelvona
