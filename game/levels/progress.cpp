/*
 * Shows how far the player has got in each level family as a percentage. CheckProgress reads each
 * family's level counter from the profile and multiplies it by that family's share per level, and
 * Label formats the result with the percent sign in front.
 */
#include "game/levels/progress.h"

#include <cmath>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void Progress::Describe(Fields& f) {
  f.field("parking", parking);
  f.field("parkour", parkour);
  f.field("timeTrial", timeTrial);
  f.field("drift", drift);
  f.field("parkingNight", parkingNight);
  f.field("parkourNight", parkourNight);
  f.field("timeTrialNight", timeTrialNight);
  f.field("driftNight", driftNight);
  f.op("CheckProgress", &Progress::CheckProgress);
}

std::string Progress::Label(int counter, float percentPerLevel) {
  float percent = static_cast<float>(counter) * percentPerLevel;
  // Rounding up makes up for shortened shares: 30 parkour levels at 3.33 give 99.9, shown as
  // "%100".
  return "%" + std::to_string(static_cast<int>(std::ceil(percent)));
}

void Progress::CheckProgress() {
  auto& secure = SecurePrefs(*this);
  auto show = [&](Text* label, std::string_view family, float percentPerLevel) {
    // A family with no stored counter shows "%0", and an unassigned label is skipped.
    if (label) label->text = Label(secure.GetInt(keys::LevelNum(family), 0), percentPerLevel);
  };
  // The shares are tied to the number of levels: 1 reaches 100 percent at 100 levels, 2 at 50 and
  // 5 at 20. Adding levels to a family means lowering its share.
  show(parking, keys::kParking, 1);
  show(parkour, keys::kParkour, 3.33f);
  show(timeTrial, keys::kCheckpoint, 5);
  show(drift, keys::kDrift, 5);
  show(parkingNight, keys::kParkingNight, 2);
  show(parkourNight, keys::kParkourNight, 5);
  show(timeTrialNight, keys::kCheckpointNight, 6.67f);
  show(driftNight, keys::kDriftNight, 6.67f);
}

}  // namespace trelvona
