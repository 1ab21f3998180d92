#pragma once
// On city objects that travel with the player (the city ambience): moves onto the
// "Player"-tagged car when the scene starts and rides along as its child.
#include "platform/engine/component.h"

namespace trelvona {

class SetParentToCar : public Component {
  TRELVONA_COMPONENT(SetParentToCar)
 public:
  void Start() override;
};

}  // namespace trelvona
