#pragma once
// On the player's car: reaching a "finishPoint" ends the drift level.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class DriftGerekli : public Component {
  TRELVONA_COMPONENT(DriftGerekli)
 public:
  Ref<GameObject> driftLevels;

  void Describe(Fields& f) override;
  void OnTriggerEnter(Collider* other) override;
};

}  // namespace trelvona
