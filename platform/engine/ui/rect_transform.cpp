/*
 * Registers a widget's anchors, pivot, offset, size and rotation as named fields; no layout is
 * computed here.
 */
#include "platform/engine/ui/rect_transform.h"

namespace trelvona {

void RectTransform::Describe(Fields& f) {
  f.field("anchorMin", anchorMin);
  f.field("anchorMax", anchorMax);
  f.field("pivot", pivot);
  f.field("anchoredPosition", anchoredPosition);
  f.field("sizeDelta", sizeDelta);
  f.field("rotation", rotation);
}

}  // namespace trelvona
