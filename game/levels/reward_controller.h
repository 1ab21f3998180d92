#pragma once
// The city's money amounts: a start reward and a per-level increase for each level mode,
// and the city event and speed camera rewards.
#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace trelvona {

class RewardController : public Component {
  TRELVONA_COMPONENT(RewardController)
 public:
  int parkingStartReward = 0, parkingIncreaseAmount = 0;
  int parkourStartReward = 0, parkourIncreaseAmount = 0;
  int driftStartReward = 0, driftIncreaseAmount = 0;
  int checkpointStartReward = 0, checkpointIncreaseAmount = 0;
  int EventStartReward = 0, EventIncreaseAmount = 0;
  int speedCheckReward = 0;

  // A level family as the level-end flows see it: which amounts pay its levels and what
  // the success panel shows.
  struct LevelRow {
    std::string_view family;  // also the "GameMode" text
    int RewardController::*start;
    int RewardController::*increase;
    std::string_view suffix;  // "/100": the family's advertised level count
    int city;                 // build index it is played in
  };
  // The row of a "GameMode" value; null for modes that are not level families.
  static const LevelRow* RowFor(std::string_view mode);
  // start + increase × the played level index.
  int LevelReward(const LevelRow& row, int levelIndex) const {
    return this->*row.start + this->*row.increase * levelIndex;
  }

  void Describe(Fields& f) override;
};

}  // namespace trelvona
