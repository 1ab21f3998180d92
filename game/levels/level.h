#pragma once
// One level button of the level select: shows its number, locks itself from the family's
// unlock counter and, pressed, hands the level to the city through the profile.
#include "game/levels/level_manager.h"
#include "platform/engine/component.h"

namespace trelvona {

class Level : public Component {
  TRELVONA_COMPONENT(Level)
 public:
  int levelIndex = 0;
  bool isUnlocked = false;  // authoring flag; the counter decides
  LevelManager::LevelType levelType = LevelManager::LevelType::Parking;

  void Describe(Fields& f) override;
  // Each time the level select comes on screen the button shows the counter as it is
  // now, in every family, without the family's header being pressed.
  void OnEnable() override { Set(); }
  void Set();
  bool IsUnlocked() const;
  void OnClickLevel();
};

}  // namespace trelvona
