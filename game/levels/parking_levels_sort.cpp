/*
 * Collects, sorts and numbers the levels that are children of this object. SortLevels and
 * FinalizeLevels both change the children and then call GetLevels, which rebuilds the two lists
 * from the new state. Both also rename the children, so numbering has to be run after sorting for
 * the numbers to remain.
 */
#include "game/levels/parking_levels_sort.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace trelvona {

void ParkingLevelsSort::Describe(Fields& f) {
  f.field("levels", levels);
  f.field("levelsDifficultyList", levelsDifficultyList);
  f.op("GetLevels", &ParkingLevelsSort::GetLevels);
  f.op("SortLevels", &ParkingLevelsSort::SortLevels);
  f.op("FinalizeLevels", &ParkingLevelsSort::FinalizeLevels);
}

void ParkingLevelsSort::GetLevels() {
  levels.clear();
  levelsDifficultyList.clear();
  for (auto& child : gameObject()->children()) {
    if (auto* info = child->GetComponent<ParkingInfo>()) {
      levels.push_back(info);
      // Pushed together with the level, so the same index in both lists means the same level.
      levelsDifficultyList.push_back(info->difficulty);
    }
  }
}

void ParkingLevelsSort::SortLevels() {
  GetLevels();
  std::stable_sort(levels.begin(), levels.end(),
                   [](const ParkingInfo* a, const ParkingInfo* b) { return a->difficulty < b->difficulty; });
  // Walks the sorted list rather than the children, since moving a child changes the order of its
  // siblings.
  for (size_t i = 0; i < levels.size(); ++i) {
    GameObject* level = levels[i]->gameObject();
    level->SetSiblingIndex(static_cast<int>(i));
    if (auto name = ParkingInfo::DifficultyName(levels[i]->difficulty)) level->set_name(std::string(*name));
  }
  GetLevels();
}

void ParkingLevelsSort::FinalizeLevels() {
  for (auto& child : gameObject()->children()) {
    // Children without a ParkingInfo are named and take up a number too.
    int number = child->siblingIndex() + 1;
    child->set_name(std::to_string(number));
    if (auto* info = child->GetComponent<ParkingInfo>()) info->levelNumber = number;
  }
  GetLevels();
}

}  // namespace trelvona
