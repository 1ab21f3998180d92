/*
 * Shows one mission's progress against its target and pays its reward. Progress and the collected
 * flag are read from the profile on each call, so the entry keeps no cached state of its own.
 * CheckMission turns them into one of three button states: collected, in progress or ready to
 * collect. Collect checks the same two values, records the payment, adds the reward and ends by
 * calling CheckMission to redraw the entry.
 */
#include "game/levels/missions_info.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void SetCollectButton(Button* button, bool usable, const Color& color) {
  if (!button) return;
  button->interactable = usable;
  // The button is disabled as a component too, not merely made non-interactable; the colour is
  // then set on its image, if it has one.
  button->set_enabled(usable);
  if (auto* image = button->GetComponent<Image>()) image->color = color;
}

void MissionsInfo::Describe(Fields& f) {
  f.field("name", name);
  f.field("amount", amount);
  f.field("collect", collect);
  f.field("goldIcon", goldIcon);
  f.field("moneyIcon", moneyIcon);
  f.field("goldText", goldText);
  f.field("moneyText", moneyText);
  f.field("prefsName", prefsName);
  f.field("countText", countText);
  f.field("money", money);
  f.field("moneyT", moneyT);
  f.field("goldT", goldT);
  f.field("gold", gold);
  f.field("rewardAmount", rewardAmount);
  f.op("CheckMission", &MissionsInfo::CheckMission);
  f.op("Collect", &MissionsInfo::Collect);
}

void MissionsInfo::Start() { CheckMission(); }

int MissionsInfo::Progress() const { return SecurePrefs(*this).GetInt(name, 0); }

// The flag's key is built from both the target and the counter's name, so editing either on an
// existing entry changes which flag is looked up.
bool MissionsInfo::Collected() const { return SecurePrefs(*this).GetInt(keys::MissionCollected(amount, name), 0) == 1; }

void MissionsInfo::ShowRewardLabels() const {
  // Icon and label are optional independently of each other. Nothing is hidden here, so a currency
  // that is switched off keeps whatever visibility it had.
  auto show = [this](GameObject* icon, Text* label) {
    if (icon) icon->SetActive(true);
    if (!label) return;
    label->gameObject()->SetActive(true);
    label->text = std::to_string(rewardAmount);
  };
  if (gold) show(goldIcon, goldText);
  if (money) show(moneyIcon, moneyText);
}

void MissionsInfo::CheckMission() {
  int progress = Progress();
  // Progress is not capped at the target: 12 towards 10 reads "12/10".
  if (countText) countText->text = std::to_string(progress) + "/" + std::to_string(amount);
  ShowRewardLabels();
  if (Collected()) {
    SetCollectButton(collect, false, GreenColor());
    ShowCaption(1, 0);
  } else {
    SetCollectButton(collect, false, InProgressColor());
    // An entry in progress stops here with its button grey and its captions untouched.
    if (progress < amount) return;
    SetCollectButton(collect, true, AmberColor());
  }
  WhitenCaptions();
}

void MissionsInfo::ShowCaption(int shown, int hidden) const {
  if (!collect) return;
  // Captions are found by child position, so the order of the button's children matters: a
  // collected mission shows child 1 and hides child 0.
  if (auto* s = collect->gameObject()->GetChild(shown)) s->SetActive(true);
  if (auto* h = collect->gameObject()->GetChild(hidden)) h->SetActive(false);
}

void MissionsInfo::WhitenCaptions() const {
  if (!collect) return;
  for (int i : {1, 0})
    if (auto* caption = collect->gameObject()->GetChild(i))
      if (auto* label = caption->GetComponentInChildren<Text>(true)) label->color = Color::White();
}

// Pays once: a mission already collected, or not reached yet, pays nothing.
void MissionsInfo::Collect() {
  if (Collected() || Progress() < amount) return;
  auto& secure = SecurePrefs(*this);
  // The flag is set before the reward is added, so a further call stops at the check above.
  secure.SetInt(keys::MissionCollected(amount, name), 1);
  if (gold) {
    secure.SetInt(keys::kGold, secure.GetInt(keys::kGold, 0) + rewardAmount);
    // Reads the balance back, so the label shows what the profile now holds.
    if (goldT) goldT->text = AmountText(secure.GetInt(keys::kGold, 0));
  }
  // Not an alternative to gold: a mission with both switched on pays rewardAmount in each
  // currency.
  if (money) {
    secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + rewardAmount);
    if (moneyT) moneyT->text = AmountText(secure.GetInt(keys::kMoney, 0));
  }
  CheckMission();
}

}  // namespace trelvona
