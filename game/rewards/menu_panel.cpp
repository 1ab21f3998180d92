/*
 * Lists the panel's background flag among the component's described fields.
 */
#include "game/rewards/menu_panel.h"

namespace trelvona {

void MenuPanel::Describe(Fields& f) { f.field("isBackgroundImageOn", isBackgroundImageOn); }

}  // namespace trelvona
