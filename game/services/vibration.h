#pragma once
// One warning haptic pulse when the object that carries it starts (a panel being shown).
#include "platform/engine/component.h"

namespace trelvona {

class Vibration : public Component {
  TRELVONA_COMPONENT(Vibration)
 public:
  void Start() override;
};

}  // namespace trelvona
