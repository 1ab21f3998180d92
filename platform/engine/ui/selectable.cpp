#include "platform/engine/ui/selectable.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/event_system.h"

namespace trelvona {

void Selectable::Describe(Fields& f) { f.field("interactable", interactable); }

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  for (GameObject* o = gameObject(); o; o = o->parent())
    for (auto* g : o->GetComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

bool Selectable::CanReceiveInput() const {
  if (!isActiveAndEnabled() || !IsInteractable()) return false;
  // Input reaches widgets through the scene's event system; while it is switched off (a
  // menu fade runs) nothing takes a press. The engine keeps the scene's event system, so
  // asking costs a lookup, not a walk over the scene for every widget every frame.
  auto* events = engine().eventSystem();
  return !events || events->isActiveAndEnabled();
}

void Selectable::Select() {
  if (auto* es = engine().eventSystem()) es->SetSelectedGameObject(gameObject());
}

}  // namespace trelvona
