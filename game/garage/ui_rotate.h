#pragma once
// A spinning image: turns about its forward axis at a steady rate.
#include "platform/engine/component.h"

namespace trelvona {

class UIRotate : public Component {
  TRELVONA_COMPONENT(UIRotate)
 public:
  float speed = 0;  // degrees per second

  void Describe(Fields& f) override;
  void Update() override;
};

}  // namespace trelvona
