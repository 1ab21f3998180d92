/*
 * Switches from the current menu panel to nextMenu, fading it in when it has a CanvasGroup. The
 * shared MenuManager holds the current panel and the event system, which is off during the fade so
 * that clicks cannot start another switch.
 */
#include "game/rewards/menu_button.h"

#include "game/rewards/menu_manager.h"
#include "game/rewards/menu_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/engine/ui/canvas_group.h"

namespace trelvona {

void MenuButton::Describe(Fields& f) {
  f.field("nextMenu", nextMenu);
  f.field("animDuration", animDuration);
  f.field("animEase", animEase);
  f.op("OnButtonClicked", &MenuButton::OnButtonClicked);
}

void MenuButton::OnButtonClicked() {
  MenuManager* manager = MenuManager::Instance(engine());
  if (!manager || !nextMenu || nextMenu == manager->currentMenu) return;

  GameObject* events = manager->eventSystem;
  if (events) events->SetActive(false);

  auto* group = nextMenu->GetComponent<CanvasGroup>();
  // Set before the panel is activated, so it does not flash at full opacity.
  if (group) group->alpha = 0;
  nextMenu->gameObject()->SetActive(true);
  if (manager->currentMenu) manager->currentMenu->gameObject()->SetActive(false);

  auto unblock = [events] {
    if (events) events->SetActive(true);
  };
  if (group) {
    FadeAlpha(*group, 1, animDuration, {.ease = animEase, .onComplete = unblock});
  } else {
    // With no fade there is no completion callback, so input has to come back here.
    unblock();
  }

  if (manager->backgroundImg) manager->backgroundImg->SetActive(nextMenu->isBackgroundImageOn);
  manager->currentMenu = nextMenu;
}

}  // namespace trelvona
