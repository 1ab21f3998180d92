#pragma once
// One line of the lobby's room list as announced by the service.
#include <string>

#include "platform/net/protocol/property_table.h"

namespace trelvona {

struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isLocked = false;           // joining needs a password; the password itself stays on the server
  bool removedFromList = false;    // closed, emptied or made invisible
  PropertyTable customProperties;  // only the lobby-visible keys
  bool operator==(const RoomInfo&) const = default;
};

}  // namespace trelvona
