/*
 * Hides a mystery box at start when its collected flag is already 1; the flag's key depends on the
 * object's name and on dayofTime, which is therefore set first.
 */
#include "game/challenges/mystery_box_info.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void MysteryBoxInfo::Describe(Fields& f) {
  f.field("rewardamount", rewardamount);
  f.field("gold", gold);
  f.field("money", money);
  f.field("dayofTime", dayofTime);
}

void MysteryBoxInfo::Start() {
  dayofTime = challenges::DayOfTime(*this);
  if (SecurePrefs(*this).GetInt(keys::MysteryBoxCollected(name(), dayofTime == "Night"), 0) == 1)
    gameObject()->SetActive(false);
}

}  // namespace trelvona
