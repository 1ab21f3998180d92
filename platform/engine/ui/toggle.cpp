/*
 * Stores an on/off state and notifies when it changes.
 */
#include "platform/engine/ui/toggle.h"

namespace trelvona {

void Toggle::Describe(Fields& f) {
  Selectable::Describe(f);
  f.field("isOn", isOn_);
  f.field("onValueChanged", onValueChanged.calls);
}

void Toggle::set_isOn(bool on) {
  // Also ends the recursion when a handler sets the same state again.
  if (isOn_ == on) return;
  isOn_ = on;
  onValueChanged.Invoke(on);
}

// Returns true once input is accepted, even if the state stays the same.
bool Toggle::PlayerSet(bool on) {
  if (!CanReceiveInput()) return false;
  set_isOn(on);
  return true;
}

}  // namespace trelvona
