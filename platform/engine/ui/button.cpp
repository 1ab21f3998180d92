/*
 * Runs a button's click event when the press passes the input check.
 */
#include "platform/engine/ui/button.h"

namespace trelvona {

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
