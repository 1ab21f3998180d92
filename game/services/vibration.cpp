#include "game/services/vibration.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/haptics/haptics.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Vibration);

void Vibration::Start() {
  if (auto* haptics = engine().Service<Haptics>()) haptics->PlayWarning();
}

}  // namespace trelvona
