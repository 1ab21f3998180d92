#pragma once
#include "platform/engine/component.h"

namespace trelvona {

// Fades and blocks a whole widget subtree.
class CanvasGroup : public Component {
  TRELVONA_COMPONENT(CanvasGroup)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
