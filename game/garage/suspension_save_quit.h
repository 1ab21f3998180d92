#pragma once
// Closes the suspension panel back to the customization menu.
#include "platform/engine/component.h"

namespace trelvona {

class SuspensionSaveQuit : public Component {
  TRELVONA_COMPONENT(SuspensionSaveQuit)
 public:
  GameObject* customizations = nullptr;
  GameObject* customizeMenu = nullptr;
  GameObject* backButton = nullptr;

  void Describe(Fields& f) override;
  void SaveButton();
};

}  // namespace trelvona
