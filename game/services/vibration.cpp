#include "game/services/vibration.h"

#include "platform/engine/engine.h"
#include "platform/haptics/haptics.h"

namespace trelvona {

void Vibration::Start() {
  if (auto* haptics = engine().Service<Haptics>()) haptics->PlayWarning();
}

}  // namespace trelvona
