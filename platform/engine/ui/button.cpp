#include "platform/engine/ui/button.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Button);

void Button::Describe(Fields& f) {
  Selectable::Describe(f);
  f.field("onClick", onClick.calls);
}

bool Button::Press() {
  if (!CanReceiveInput()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace trelvona
