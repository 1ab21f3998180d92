#pragma once
// Backs out of a customization sub-panel: the sub-panels return to their first page and
// the customization menu shows again.
#include "platform/engine/component.h"

namespace trelvona {

class gerekli : public Component {
  TRELVONA_COMPONENT(gerekli)
 public:
  GameObject* customizations = nullptr;
  GameObject* customizeMenu = nullptr;

  void Describe(Fields& f) override;
  void backButton();
};

}  // namespace trelvona
