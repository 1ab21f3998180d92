/*
 * Declares the component that holds the current and default menu panels and is reached through the
 * engine's instance slot.
 */
#pragma once
// Knows which full-screen menu panel is on screen.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace trelvona {

class MenuPanel;

class MenuManager : public Component {
  TRELVONA_COMPONENT(MenuManager)
 public:
  static MenuManager* Instance(Engine& engine) { return engine.Instance<MenuManager>(); }

  // Awake() sets this to defaultMenu, whatever it held before.
  Ref<MenuPanel> currentMenu;
  Ref<GameObject> eventSystem;
  Ref<GameObject> backgroundImg;
  Ref<MenuPanel> defaultMenu;

  void Describe(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace trelvona
