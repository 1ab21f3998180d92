/*
 * Registers one menu manager per engine and opens on the default menu.
 */
#include "game/rewards/menu_manager.h"

#include "game/rewards/menu_panel.h"

namespace trelvona {

void MenuManager::Describe(Fields& f) {
  f.field("currentMenu", currentMenu);
  f.field("eventSystem", eventSystem);
  f.field("backgroundImg", backgroundImg);
  f.field("defaultMenu", defaultMenu);
}

void MenuManager::Awake() {
  auto& instance = engine().Instance<MenuManager>();
  // A registered manager that is inactive or disabled gives up its place to this one.
  if (!instance || !instance->isActiveAndEnabled()) instance = this;
  currentMenu = defaultMenu;
}

void MenuManager::OnDestroy() {
  auto& instance = engine().Instance<MenuManager>();
  if (instance == this) instance = nullptr;
}

}  // namespace trelvona
