/*
 * Scrolls a family's row to its furthest unlocked level each time the row is enabled.
 * ShowFurthestUnlocked reads the level counter from the profile, has ContentOffset turn it into a
 * position, and writes that both to the content and to the scroll view's normalized position so
 * the two agree.
 */
#include "game/levels/level_row.h"

#include <algorithm>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"

namespace trelvona {

void LevelRow::Describe(Fields& f) {
  f.field("levelType", levelType);
  f.field("scroll", scroll);
  f.field("viewWidth", viewWidth);
  f.field("buttonSpacing", buttonSpacing);
  f.field("lead", lead);
  f.op("ShowFurthestUnlocked", &LevelRow::ShowFurthestUnlocked);
}

void LevelRow::OnEnable() { ShowFurthestUnlocked(); }

float LevelRow::ContentOffset(int index, int count, float spacing, float lead, float viewWidth) {
  float width = lead + static_cast<float>(count) * spacing;
  // Besides the short row, this guards the clamp below, whose lower bound must not exceed 0.
  if (width <= viewWidth) return 0;
  // The button's right edge two thirds of the way along the view, the content never
  // leaving a gap at either end.
  float right = lead + (static_cast<float>(index) + 1) * spacing;
  // With spacing 110, no lead, ten buttons and a view of 600, index 5 gives 400 - 660 = -260.
  // Index 0 gives 290, held to 0, and index 9 gives -700, held to -500.
  return std::clamp(viewWidth * 2 / 3 - right, viewWidth - width, 0.f);
}

void LevelRow::ShowFurthestUnlocked() {
  auto family = LevelManager::FamilyName(levelType);
  GameObject* content = scroll ? scroll->content : nullptr;
  auto* rt = content ? content->GetComponent<RectTransform>() : nullptr;
  if (!family || !rt) return;
  int count = content->childCount();
  // An empty row would make the upper bound of the next clamp -1, below its lower bound.
  if (count == 0) return;
  int furthest = std::clamp(SecurePrefs(*this).GetInt(keys::LevelNum(*family), 0), 0, count - 1);
  rt->anchoredPosition.x = ContentOffset(furthest, count, buttonSpacing, lead, viewWidth);
  float range = lead + static_cast<float>(count) * buttonSpacing - viewWidth;
  // The offset runs from 0 down to -range, so -260 over a range of 500 becomes 0.52; a row that
  // fits has no range to divide by.
  scroll->normalizedPosition.x = range > 0 ? std::clamp(-rt->anchoredPosition.x / range, 0.f, 1.f) : 0.f;
}

}  // namespace trelvona
