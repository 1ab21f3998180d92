#pragma once
// Re-applies the stored settings through the settings panel on another object: when it
// starts, and whenever a widget bound to Check() asks.
#include "platform/engine/component.h"

namespace trelvona {

class CheckSettings : public Component {
  TRELVONA_COMPONENT(CheckSettings)
 public:
  Ref<GameObject> SettingsInstance;

  void Describe(Fields& f) override;
  void Start() override;
  void Check();
};

}  // namespace trelvona
