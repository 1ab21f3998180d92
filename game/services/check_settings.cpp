/*
 * Passes a request to apply the settings on to the Settings component of a linked object.
 */
#include "game/services/check_settings.h"

#include "game/services/settings.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void CheckSettings::Describe(Fields& f) {
  f.field("SettingsInstance", SettingsInstance);
  f.op("Check", &CheckSettings::Check);
}

void CheckSettings::Start() { Check(); }

void CheckSettings::Check() {
  // Without a linked object, or without Settings on it, nothing happens.
  if (!SettingsInstance) return;
  if (auto* settings = SettingsInstance->GetComponent<Settings>()) settings->CheckSettings();
}

}  // namespace trelvona
