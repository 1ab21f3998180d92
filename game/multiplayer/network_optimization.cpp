#include "game/multiplayer/network_optimization.h"

namespace trelvona {}  // namespace trelvona
