/*
 * Places the active children that have a RectTransform one below the other, when enabled and again
 * in each LateUpdate, so a changed size or child needs no notice.
 */
#include "platform/engine/ui/vertical_layout_group.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ui/rect_transform.h"

namespace trelvona {

void VerticalLayoutGroup::Describe(Fields& f) {
  f.field("spacing", spacing);
  f.field("paddingTop", paddingTop);
}

void VerticalLayoutGroup::OnEnable() { Arrange(); }

void VerticalLayoutGroup::LateUpdate() { Arrange(); }

void VerticalLayoutGroup::Arrange() {
  float top = paddingTop;
  for (auto& child : gameObject()->children()) {
    if (!child->activeSelf() || child->destroying()) continue;
    auto* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    rt->anchorMin.y = rt->anchorMax.y = 1;
    rt->pivot.y = 1;
    rt->anchoredPosition.y = -top;
    // With paddingTop 10, spacing 5 and heights 20 and 30, the children land at y -10 and -35.
    top += rt->sizeDelta.y + spacing;
  }
}

}  // namespace trelvona
