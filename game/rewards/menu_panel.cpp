#include "game/rewards/menu_panel.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(MenuPanel);

void MenuPanel::Describe(Fields& f) { f.field("isBackgroundImageOn", isBackgroundImageOn); }

}  // namespace trelvona
