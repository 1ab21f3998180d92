#pragma once
// Backs out of a customization sub-panel: the sub-panels return to their first page and
// the customization menu shows again.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class gerekli : public Component {
  TRELVONA_COMPONENT(gerekli)
 public:
  Ref<GameObject> customizations;
  Ref<GameObject> customizeMenu;

  void Describe(Fields& f) override;
  void backButton();
};

}  // namespace trelvona
