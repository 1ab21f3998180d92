/*
 * Publishes the reward amounts as named fields and maps a game mode text to the row saying which
 * two of them pay its levels. The rows hold member pointers, not amounts, so one static table
 * serves each controller and LevelReward reads that controller's current values.
 */
#include "game/levels/reward_controller.h"

#include "game/core/profile_keys.h"

namespace trelvona {

void RewardController::Describe(Fields& f) {
  f.field("parkingStartReward", parkingStartReward);
  f.field("parkingIncreaseAmount", parkingIncreaseAmount);
  f.field("parkourStartReward", parkourStartReward);
  f.field("parkourIncreaseAmount", parkourIncreaseAmount);
  f.field("driftStartReward", driftStartReward);
  f.field("driftIncreaseAmount", driftIncreaseAmount);
  f.field("checkpointStartReward", checkpointStartReward);
  f.field("checkpointIncreaseAmount", checkpointIncreaseAmount);
  f.field("EventStartReward", EventStartReward);
  f.field("EventIncreaseAmount", EventIncreaseAmount);
  f.field("speedCheckReward", speedCheckReward);
}

const RewardController::LevelRow* RewardController::RowFor(std::string_view mode) {
  using R = RewardController;
  // Night rows pay from the day amounts and differ in suffix and build index: with start 100 and
  // increase 50, level index 3 pays 250 in both.
  static const LevelRow kRows[] = {
      {keys::kParking, &R::parkingStartReward, &R::parkingIncreaseAmount, "/100", 1},
      {keys::kParkour, &R::parkourStartReward, &R::parkourIncreaseAmount, "/30", 1},
      {keys::kCheckpoint, &R::checkpointStartReward, &R::checkpointIncreaseAmount, "/20", 1},
      {keys::kDrift, &R::driftStartReward, &R::driftIncreaseAmount, "/20", 1},
      {keys::kParkingNight, &R::parkingStartReward, &R::parkingIncreaseAmount, "/50", 2},
      {keys::kParkourNight, &R::parkourStartReward, &R::parkourIncreaseAmount, "/20", 2},
      {keys::kCheckpointNight, &R::checkpointStartReward, &R::checkpointIncreaseAmount, "/15", 2},
      {keys::kDriftNight, &R::driftStartReward, &R::driftIncreaseAmount, "/15", 2},
  };
  for (const auto& row : kRows)
    if (row.family == mode) return &row;
  // Test for null before LevelReward, which takes the row by reference.
  return nullptr;
}

}  // namespace trelvona
