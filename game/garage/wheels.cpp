#include "game/garage/wheels.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Wheels);

void Wheels::Describe(Fields& f) { f.field("wheels", wheels); }

}  // namespace trelvona
