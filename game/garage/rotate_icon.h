#pragma once
// A spinning image: turns about its forward axis at a steady rate.
#include "platform/engine/component.h"

namespace trelvona {

class RotateIcon : public Component {
  TRELVONA_COMPONENT(RotateIcon)
 public:
  float speed = 0;  // degrees per second

  void Describe(Fields& f) override;
  void Update() override;
};

}  // namespace trelvona
