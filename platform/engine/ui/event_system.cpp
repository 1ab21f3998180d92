/*
 * Keeps the engine's event system slot filled by the first one to wake.
 */
#include "platform/engine/ui/event_system.h"

#include "platform/engine/engine.h"

namespace trelvona {

void EventSystem::Describe(Fields& f) { f.field("currentSelectedGameObject", currentSelectedGameObject); }

void EventSystem::Awake() {
  auto& slot = engine().Instance<EventSystem>();
  if (!slot) slot = this;
}

void EventSystem::OnDestroy() {
  auto& slot = engine().Instance<EventSystem>();
  // A later event system never took the slot, so its end must not empty it.
  if (slot == this) slot = nullptr;
}

}  // namespace trelvona
