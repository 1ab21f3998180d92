#pragma once
// What a room is created with.
#include <string>
#include <vector>

#include "platform/net/protocol/property_table.h"

namespace trelvona {

struct RoomOptions {
  int maxPlayers = 12;
  bool isVisible = true;
  bool isOpen = true;
  PropertyTable customRoomProperties;
  std::vector<std::string> customRoomPropertiesForLobby;  // keys shown in room lists
  // Non-empty locks the room. It is sent once to the server, kept there hashed, and
  // never published; the lobby only learns that the room is locked.
  std::string password;
  bool operator==(const RoomOptions&) const = default;
};

}  // namespace trelvona
