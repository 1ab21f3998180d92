#pragma once
// Picks one of the city's start places at random and puts the player's car there.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class FreeDriveSpawnPoint : public Component {
  TRELVONA_COMPONENT(FreeDriveSpawnPoint)
 public:
  std::vector<Ref<GameObject>> spawnPoints;

  // The chosen start place has placed the car by then.
  static constexpr float kDeactivateAfter = 1;

  void Describe(Fields& f) override;
  void Start() override;
};

}  // namespace trelvona
