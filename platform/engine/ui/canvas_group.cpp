#include "platform/engine/ui/canvas_group.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::Describe(Fields& f) {
  f.field("alpha", alpha);
  f.field("interactable", interactable);
  f.field("blocksRaycasts", blocksRaycasts);
}

}  // namespace trelvona
