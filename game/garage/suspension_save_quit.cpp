/*
 * Hides the customization pages and brings back the menu together with its back button.
 */
#include "game/garage/suspension_save_quit.h"

#include "game/garage/garage_widgets.h"

namespace trelvona {

void SuspensionSaveQuit::Describe(Fields& f) {
  f.field("customizations", customizations);
  f.field("customizeMenu", customizeMenu);
  f.field("backButton", backButton);
  f.op("SaveButton", &SuspensionSaveQuit::SaveButton);
}

void SuspensionSaveQuit::SaveButton() {
  // Only the children are hidden; the container keeps its own state, so a page switched on later
  // can show.
  HideChildren(customizations);
  Show(customizeMenu, true);
  Show(backButton, true);
}

}  // namespace trelvona
