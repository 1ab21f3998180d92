/*
 * Copies money and gold from the secure store into two labels, on enabling and again in Start; a
 * label that is not set is skipped, and a missing amount is read as 0.
 */
#include "game/rewards/menu_balance.h"

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void MenuBalance::Describe(Fields& f) {
  f.field("moneyText", moneyText);
  f.field("goldText", goldText);
  f.op("Refresh", &MenuBalance::Refresh);
}

void MenuBalance::OnEnable() { Refresh(); }

void MenuBalance::Start() { Refresh(); }

void MenuBalance::Refresh() {
  SecureStore& secure = SecurePrefs(*this);
  if (moneyText) moneyText->text = AmountText(secure.GetInt(keys::kMoney, 0));
  if (goldText) goldText->text = AmountText(secure.GetInt(keys::kGold, 0));
}

}  // namespace trelvona
