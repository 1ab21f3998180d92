#pragma once
// A button that leads to another menu panel, which fades in while input is blocked.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/tween/easing.h"

namespace trelvona {

class MenuPanel;

class MenuButton : public Component {
  TRELVONA_COMPONENT(MenuButton)
 public:
  Ref<MenuPanel> nextMenu;
  float animDuration = 0.2f;
  Ease animEase = Ease::InOutQuad;

  void Describe(Fields& f) override;
  void OnButtonClicked();
};

}  // namespace trelvona
