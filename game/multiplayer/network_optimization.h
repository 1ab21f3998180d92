#pragma once
// Marks an object for the network's benefit; it has no state and does nothing.
#include "platform/engine/component.h"

namespace trelvona {

class NetworkOptimization : public Component {
  TRELVONA_COMPONENT(NetworkOptimization)
};

}  // namespace trelvona
