#include "platform/engine/ui/rect_transform.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(RectTransform);

void RectTransform::Describe(Fields& f) {
  f.field("anchorMin", anchorMin);
  f.field("anchorMax", anchorMax);
  f.field("pivot", pivot);
  f.field("anchoredPosition", anchoredPosition);
  f.field("sizeDelta", sizeDelta);
  f.field("rotation", rotation);
}

}  // namespace trelvona
