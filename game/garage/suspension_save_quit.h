#pragma once
// Closes the suspension panel back to the customization menu.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class SuspensionSaveQuit : public Component {
  TRELVONA_COMPONENT(SuspensionSaveQuit)
 public:
  Ref<GameObject> customizations;
  Ref<GameObject> customizeMenu;
  Ref<GameObject> backButton;

  void Describe(Fields& f) override;
  void SaveButton();
};

}  // namespace trelvona
