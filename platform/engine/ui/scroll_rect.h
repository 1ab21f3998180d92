/*
 * Holds a scroll view's content reference, axis switches and position.
 */
#pragma once
#include "platform/engine/component.h"

namespace trelvona {

class ScrollRect : public Component {
  TRELVONA_COMPONENT(ScrollRect)
 public:
  Ref<GameObject> content;
  bool horizontal = true, vertical = true;
  // Not among the fields Describe registers.
  Vector2 normalizedPosition{0, 1};
  void Describe(Fields& f) override;
};

}  // namespace trelvona
