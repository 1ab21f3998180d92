#pragma once
// One family's row of the level select: a horizontal scroll view of its level buttons.
// Whenever the row is shown it scrolls so that the furthest unlocked level is in view,
// a little left of the view's right edge, so a returning player finds where they left off.
#include "game/levels/level_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class ScrollRect;

class LevelRow : public Component {
  TRELVONA_COMPONENT(LevelRow)
 public:
  LevelManager::LevelType levelType = LevelManager::LevelType::Parking;
  Ref<ScrollRect> scroll;     // its content holds the buttons, side by side, left to right
  float viewWidth = 0;        // canvas units
  float buttonSpacing = 110;  // from one button's left edge to the next
  float lead = 0;             // room before the first button (the row's header lies over it)

  void Describe(Fields& f) override;
  void OnEnable() override;
  // Scrolls the row to the furthest unlocked level.
  void ShowFurthestUnlocked();
  // Where the content's left edge goes, relative to the view's, to show button `index`
  // of `count` (0 when they all fit).
  static float ContentOffset(int index, int count, float spacing, float lead, float viewWidth);
};

}  // namespace trelvona
