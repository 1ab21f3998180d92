/*
 * Refreshes the mission entries one after another and then sets each collect button's state
 * itself. For each entry, CheckMission updates its texts and captions, CopyEntry brings its fields
 * into this component, and the button is set from those copies. The copies are overwritten on each
 * pass, so afterwards they describe the last entry visited.
 */
#include "game/levels/missions_controller.h"

#include "game/levels/missions_info.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void MissionsController::Describe(Fields& f) {
  f.field("missionsObject", missionsObject);
  f.field("missionsInfo", missionsInfo);
  f.field("amount", amount);
  f.field("collect", collect);
  f.field("goldIcon", goldIcon);
  f.field("moneyIcon", moneyIcon);
  f.field("goldText", goldText);
  f.field("moneyText", moneyText);
  f.field("money", money);
  f.field("gold", gold);
  f.field("rewardAmount", rewardAmount);
  f.field("name", name);
  f.op("CheckMissions", &MissionsController::CheckMissions);
}

// Leaves collected entries amber and collectable ones green; an entry refreshed on its
// own shows the opposite colours, as the panel has always done.
void MissionsController::CheckMissions() {
  if (!missionsObject) return;
  for (auto& child : missionsObject->children()) {
    auto* entry = child->GetComponent<MissionsInfo>();
    if (!entry) continue;
    entry->CheckMission();
    // Has to come before the button calls below, which read collect and amount from the copies.
    CopyEntry(*entry);
    entry->ShowRewardLabels();
    if (entry->Collected()) {
      SetCollectButton(collect, false, MissionsInfo::AmberColor());
    } else {
      // Starts from the locked, grey state; the next line unlocks the button only if the target is
      // met, so progress equal to amount is enough.
      SetCollectButton(collect, false, MissionsInfo::InProgressColor());
      if (entry->Progress() >= amount) SetCollectButton(collect, true, MissionsInfo::GreenColor());
    }
  }
}

void MissionsController::CopyEntry(MissionsInfo& entry) {
  // Refers to the entry itself, whereas amount, money, gold, rewardAmount and name are values that
  // go stale if the entry changes later.
  missionsInfo = &entry;
  amount = entry.amount;
  collect = entry.collect;
  goldIcon = entry.goldIcon;
  moneyIcon = entry.moneyIcon;
  goldText = entry.goldText;
  moneyText = entry.moneyText;
  money = entry.money;
  gold = entry.gold;
  rewardAmount = entry.rewardAmount;
  name = entry.name;
}

}  // namespace trelvona
