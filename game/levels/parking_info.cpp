/*
 * Describes a parking level's data and turns a difficulty into its name, checking the range first.
 */
#include "game/levels/parking_info.h"

#include <array>

namespace trelvona {

std::optional<std::string_view> ParkingInfo::DifficultyName(Difficulty d) {
  // Indexed by the enum's numeric value, so the names must stay in enum order: Medium is 3 and
  // picks the fourth.
  static constexpr std::array<std::string_view, kDifficultyCount> kNames = {
      "Tutorial", "Easy", "EasyMed", "Medium", "MedHard", "Hard", "Hardcore", "Impossible"};
  int i = static_cast<int>(d);
  if (i < 0 || i >= kDifficultyCount) return std::nullopt;
  return kNames[static_cast<size_t>(i)];
}

void ParkingInfo::Describe(Fields& f) {
  f.field("parkingArea", parkingArea);
  f.field("levelNumber", levelNumber);
  f.field("difficulty", difficulty);
}

}  // namespace trelvona
