#pragma once
// The server's answer to a join that got a seat: the room, this client's actor, the
// players already there and, from servers that relay on a room clock, that clock.
#include <cstdint>
#include <vector>

#include "platform/net/net_player.h"
#include "platform/net/net_room.h"

namespace trelvona {

class WireReader;

struct RoomJoinedReply {
  bool created = false;
  NetRoom room;
  int localActor = 0;
  std::vector<uint8_t> rejoinToken;
  std::vector<uint8_t> chatToken;  // what the chat connection shows to speak for this one
  std::vector<NetPlayer> players;
  bool hasClock = false;
  uint32_t tickMicros = 0;       // the room's tick length
  uint32_t untilRelayMicros = 0;  // from the reply to the room's next relay

  // Reads the body after the message type; a fault leaves `in` not ok.
  static RoomJoinedReply Read(WireReader& in);
};

// One player entry as the server writes it in joins and arrivals.
NetPlayer ReadNetPlayer(WireReader& in);

}  // namespace trelvona
