#pragma once
// The room this client is in.
#include <string>
#include <vector>

#include "platform/net/protocol/property_table.h"

namespace trelvona {

struct NetRoom {
  std::string name;
  int maxPlayers = 0;
  int playerCount = 0;  // active players
  bool isOpen = true;
  bool isVisible = true;
  bool isLocked = false;
  int masterActor = 0;
  int scene = -1;  // the scene the master client loaded for the room, -1 for none
  PropertyTable customProperties;
  std::vector<std::string> lobbyKeys;
  bool operator==(const NetRoom&) const = default;
};

}  // namespace trelvona
