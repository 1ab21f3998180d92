#pragma once
// A start place: puts the player's car on its marker when it starts.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class SpawnPoint : public Component {
  TRELVONA_COMPONENT(SpawnPoint)
 public:
  Ref<GameObject> playerCar;
  Ref<GameObject> spawnPoint;
  Ref<GameObject> cars;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
};

}  // namespace trelvona
