#include "game/multiplayer/network_optimization.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(NetworkOptimization);

}  // namespace trelvona
