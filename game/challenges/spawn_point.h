#pragma once
// A start place: puts the player's car on its marker when it starts.
#include "platform/engine/component.h"

namespace trelvona {

class SpawnPoint : public Component {
  TRELVONA_COMPONENT(SpawnPoint)
 public:
  Ref<GameObject> playerCar;
  Ref<GameObject> spawnPoint;
  GameObject* cars = nullptr;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
};

}  // namespace trelvona
