#pragma once
// Spins a mystery box about its own up axis.
#include "platform/engine/component.h"

namespace trelvona {

class MysteryBoxRotate : public Component {
  TRELVONA_COMPONENT(MysteryBoxRotate)
 public:
  int speed = 0;  // degrees per second

  void Describe(Fields& f) override;
  void Update() override;
};

}  // namespace trelvona
