#pragma once
#include "platform/engine/component.h"

namespace trelvona {

// The root of a widget tree.
class Canvas : public Component {
  TRELVONA_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  float referenceWidth = 1920, referenceHeight = 1080;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
