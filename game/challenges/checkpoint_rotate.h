#pragma once
// Spins a gate's marker about its own up axis.
#include "platform/engine/component.h"

namespace trelvona {

class CheckpointRotate : public Component {
  TRELVONA_COMPONENT(CheckpointRotate)
 public:
  int speed = 0;  // degrees per second

  void Describe(Fields& f) override;
  void Update() override;
};

}  // namespace trelvona
