/*
 * Resets the customization pages for the next visit, then swaps them for the customization menu.
 */
#include "game/garage/gerekli.h"

#include "game/garage/garage_widgets.h"

namespace trelvona {

void gerekli::Describe(Fields& f) {
  f.field("customizations", customizations);
  f.field("customizeMenu", customizeMenu);
  f.op("backButton", &gerekli::backButton);
}

void gerekli::backButton() {
  HideChildren(customizations);
  // The first page is switched on inside its parent before the parent is hidden, so reopening the
  // parent shows that page.
  if (customizations && customizations->childCount() > 0) customizations->GetChild(0)->SetActive(true);
  Show(customizations, false);
  Show(customizeMenu, true);
}

}  // namespace trelvona
