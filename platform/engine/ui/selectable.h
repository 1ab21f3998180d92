#pragma once
#include "platform/engine/component.h"
#include "platform/engine/ui/ui_event.h"

namespace trelvona {

// Base of the widgets a player operates. A widget reacts only when it is interactable,
// enabled, active in the hierarchy and no canvas group above it blocks interaction.
class Selectable : public Component {
 public:
  bool interactable = true;
  void Describe(Fields& f) override;
  bool IsInteractable() const;
  // Whether a player's press would reach it (used by the console and `press`).
  bool CanReceiveInput() const;
  void Select();
};

}  // namespace trelvona
