/*
 * Puts the reason for a lost level into a text line; the static On finds the component on a panel
 * and passes the reason to Show.
 */
#include "game/levels/level_fail_reason.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void LevelFailReason::Describe(Fields& f) {
  f.field("reasonText", reasonText);
  f.op("Show", &LevelFailReason::Show);
}

void LevelFailReason::Show(const std::string& reason) {
  if (reasonText) reasonText->text = reason;
}

void LevelFailReason::On(GameObject* panel, const std::string& reason) {
  // A null panel, or one without this component, is skipped silently.
  if (auto* r = panel ? panel->GetComponent<LevelFailReason>() : nullptr) r->Show(reason);
}

}  // namespace trelvona
