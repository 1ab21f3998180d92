#pragma once
#include "platform/engine/ui/selectable.h"

namespace trelvona {

class Toggle : public Selectable {
  TRELVONA_COMPONENT(Toggle)
 public:
  UiEvent<bool> onValueChanged;
  void Describe(Fields& f) override;
  bool isOn() const { return isOn_; }
  // Sets the value; the handlers run when it changes.
  void set_isOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  // A player's flip: ignored unless the toggle can receive input.
  bool PlayerSet(bool on);

 private:
  bool isOn_ = false;
};

}  // namespace trelvona
