#pragma once
// Authoring tool on the parking levels' container, run while levels are built and never
// by the game: collects the levels, orders them by difficulty and numbers them.
#include <vector>

#include "game/levels/parking_info.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class ParkingLevelsSort : public Component {
  TRELVONA_COMPONENT(ParkingLevelsSort)
 public:
  std::vector<Ref<ParkingInfo>> levels;
  std::vector<ParkingInfo::Difficulty> levelsDifficultyList;

  void Describe(Fields& f) override;
  // The ParkingInfo of every child, in child order.
  void GetLevels();
  // Children by ascending difficulty, equal ones in their previous order, each named
  // after its difficulty.
  void SortLevels();
  // Each child named after its 1-based position, which becomes its levelNumber.
  void FinalizeLevels();
};

}  // namespace trelvona
