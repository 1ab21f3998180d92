/*
 * Turns a trigger contact with an object tagged MysteryBox into a single payout. OnTriggerEnter
 * filters the contact, Collect looks up the reward, shows the panel, pays and stores the collected
 * flag, and HidePanel closes the panel kPanelSeconds later. Start has to run first, since
 * dayofTime decides which collected flag is written.
 */
#include "game/challenges/mystery_box.h"

#include "game/challenges/challenge_rules.h"
#include "game/challenges/mystery_box_info.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

using namespace challenges;

void MysteryBox::Describe(Fields& f) {
  f.field("rewardamount", rewardamount);
  f.field("box", box);
  f.field("name", name);
  f.field("dayofTime", dayofTime);
  f.field("gold", gold);
  f.field("money", money);
  f.field("MysteryBoxPanel", MysteryBoxPanel);
  f.field("RewardText", RewardText);
  f.field("goldImage", goldImage);
  f.field("moneyImage", moneyImage);
}

void MysteryBox::Start() { dayofTime = DayOfTime(*this); }

void MysteryBox::OnTriggerEnter(Collider* other) {
  GameObject* found = other ? other->gameObject() : nullptr;
  if (!found || !InFreeDrive(*this) || !found->CompareTag("MysteryBox")) return;
  // The car's chassis and its footprint both touch the box in the same step; the box is
  // gone after the first.
  if (!found->activeInHierarchy()) return;
  Collect(found);
}

void MysteryBox::Collect(GameObject* found) {
  name = found->name();
  // The reward is found by name: the touched object must share its name with the child of box that
  // carries MysteryBoxInfo. Without a match the amount is 0 and neither currency is paid.
  auto* info = box ? FindComponentOn<MysteryBoxInfo>(box->FindChild(name)) : nullptr;
  rewardamount = info ? info->rewardamount : 0;
  gold = info && info->gold;
  money = info && info->money;
  SetActive(MysteryBoxPanel, true);
  if (RewardText) RewardText->text = "+" + GroupedText(rewardamount);
  auto& secure = SecurePrefs(*this);
  secure.SetInt(keys::kMysteryBoxMission, secure.GetInt(keys::kMysteryBoxMission, 0) + 1);
  Invoke([this] { HidePanel(); }, kPanelSeconds);
  // Money and gold are tested separately, so a box with both flags pays the amount in each and the
  // later gold colour stays on the text. With 50 stored and a reward of 200, the balance becomes
  // 250.
  if (money) {
    secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + rewardamount);
    SetActive(moneyImage, true);
    if (RewardText) RewardText->color = Color::FromBytes(70, 188, 40, 255);
  }
  if (gold) {
    secure.SetInt(keys::kGold, secure.GetInt(keys::kGold, 0) + rewardamount);
    SetActive(goldImage, true);
    if (RewardText) RewardText->color = Color::FromBytes(255, 184, 0, 255);
  }
  found->SetActive(false);
  // MysteryBoxInfo::Start reads this same key, so name and night flag must be built alike in both
  // places.
  secure.SetInt(keys::MysteryBoxCollected(name, dayofTime == "Night"), 1);
}

void MysteryBox::HidePanel() {
  SetActive(MysteryBoxPanel, false);
  SetActive(goldImage, false);
  SetActive(moneyImage, false);
}

}  // namespace trelvona
