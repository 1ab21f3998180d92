#pragma once
// The menu's money and gold labels. The reward panels repaint them when they pay; this
// fills them from the profile whenever they come on screen, so the balance a player sees
// on arriving in the menu or coming back from the garage is the stored one.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class MenuBalance : public Component {
  TRELVONA_COMPONENT(MenuBalance)
 public:
  Ref<Text> moneyText;
  Ref<Text> goldText;

  void Describe(Fields& f) override;
  void OnEnable() override;
  // The garage seeds a fresh profile in its own Start, after this object was enabled.
  void Start() override;

  void Refresh();
};

}  // namespace trelvona
