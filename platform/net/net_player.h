#pragma once
// A player of the current room as this client knows it.
#include <string>

#include "platform/net/protocol/property_table.h"

namespace trelvona {

struct NetPlayer {
  int actorNumber = 0;
  std::string nickName;
  PropertyTable customProperties;
  bool isLocal = false;
  bool isMasterClient = false;
  bool isInactive = false;  // left a moment ago; the seat is kept for a rejoin
  bool operator==(const NetPlayer&) const = default;
};

}  // namespace trelvona
