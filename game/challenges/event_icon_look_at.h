#pragma once
// An event's map icon: lies flat and points towards the player's car whenever a camera
// starts to see it.
#include "platform/engine/component.h"

namespace trelvona {

class EventIconLookAt : public Component {
  TRELVONA_COMPONENT(EventIconLookAt)
 public:
  Ref<GameObject> car;

  void Describe(Fields& f) override;
  void Start() override;
  void OnBecameVisible() override;
};

}  // namespace trelvona
