#pragma once
#include "platform/engine/ui/selectable.h"

namespace trelvona {

class Button : public Selectable {
  TRELVONA_COMPONENT(Button)
 public:
  UiEvent<> onClick;
  void Describe(Fields& f) override;
  // A player's click: ignored unless the button can receive input. Returns whether it ran.
  bool Press();
};

}  // namespace trelvona
