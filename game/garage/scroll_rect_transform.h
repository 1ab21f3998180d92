#pragma once
// Points the paint list's scroll view at the colour kind on show.
#include "platform/engine/component.h"

namespace trelvona {

class ScrollRectTransform : public Component {
  TRELVONA_COMPONENT(ScrollRectTransform)
 public:
  GameObject* Normal = nullptr;
  GameObject* Matte = nullptr;
  GameObject* Chrome = nullptr;
  GameObject* Camouflage = nullptr;
  GameObject* ScrollRect = nullptr;

  void Describe(Fields& f) override;
  void Check();
};

}  // namespace trelvona
