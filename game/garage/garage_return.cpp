/*
 * Checks a stored flag when the component starts and, if it is 1, clears it and presses the garage
 * button.
 */
#include "game/garage/garage_return.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

void GarageReturn::Describe(Fields& f) { f.field("garageButton", garageButton); }

void GarageReturn::Start() {
  PlainStore& plain = PlainPrefs(*this);
  if (plain.GetInt(keys::kGarageReturn, 0) != 1) return;
  // Cleared before the press, so one request opens the garage only once.
  plain.DeleteKey(keys::kGarageReturn);
  if (garageButton) garageButton->Press();
}

}  // namespace trelvona
