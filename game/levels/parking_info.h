#pragma once
// A parking level's data: its slots in the order they must be parked in, its 1-based
// number and its difficulty.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class ParkingInfo : public Component {
  TRELVONA_COMPONENT(ParkingInfo)
 public:
  enum class Difficulty { Tutorial, Easy, EasyMed, Medium, MedHard, Hard, Hardcore, Impossible };
  static constexpr int kDifficultyCount = 8;
  // "Tutorial", "Easy", ...; nothing for a value outside the eight.
  static std::optional<std::string_view> DifficultyName(Difficulty d);

  std::vector<Ref<GameObject>> parkingArea;
  int levelNumber = 0;
  Difficulty difficulty = Difficulty::Tutorial;

  void Describe(Fields& f) override;
};

}  // namespace trelvona
