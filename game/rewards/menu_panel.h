#pragma once
// Marks a full-screen menu panel. The panel's object also carries the canvas group whose
// alpha the fade drives.
#include "platform/engine/component.h"

namespace trelvona {

class MenuPanel : public Component {
  TRELVONA_COMPONENT(MenuPanel)
 public:
  bool isBackgroundImageOn = true;
  void Describe(Fields& f) override;
};

}  // namespace trelvona
