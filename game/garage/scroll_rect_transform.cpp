/*
 * Chooses which of four paint lists the scroll view moves, going by which one is active in the
 * scene.
 */
#include "game/garage/scroll_rect_transform.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ui/scroll_rect.h"

namespace trelvona {

void ScrollRectTransform::Describe(Fields& f) {
  f.field("Normal", Normal);
  f.field("Matte", Matte);
  f.field("Chrome", Chrome);
  f.field("Camouflage", Camouflage);
  f.field("ScrollRect", ScrollRect);
  f.op("Check", &ScrollRectTransform::Check);
}

void ScrollRectTransform::Check() {
  auto* view = ScrollRect ? ScrollRect->GetComponent<::trelvona::ScrollRect>() : nullptr;
  if (!view) return;
  // Unset lists are skipped. If several are active the last in this order wins, and if none is,
  // the content stays as it was.
  for (GameObject* list : {Normal, Matte, Chrome, Camouflage})
    if (list && list->activeInHierarchy()) view->content = list;
}

}  // namespace trelvona
