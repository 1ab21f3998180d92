/*
 * Decodes the join reply from the wire. Each read advances the reader, so the order of the lines
 * is the wire format: swapping two of them would misread the fields that follow.
 */
#include "platform/net/room_joined_reply.h"

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"

namespace trelvona {

NetPlayer ReadNetPlayer(WireReader& in) {
  WireReader a = in.Array(4);
  NetPlayer p;
  p.actorNumber = a.I32();
  p.nickName = a.Str(NetLimits::kMaxNick);
  p.customProperties = a.Props(NetLimits::kMaxProperties);
  // The wire carries the opposite flag, so it is inverted here.
  p.isInactive = !a.Bool();
  return p;
}

RoomJoinedReply RoomJoinedReply::Read(WireReader& in) {
  RoomJoinedReply r;
  r.created = in.Bool();
  r.room.name = in.Str(NetLimits::kMaxRoomName);
  r.room.maxPlayers = in.I32();
  r.room.isVisible = in.Bool();
  r.room.isOpen = in.Bool();
  r.room.isLocked = in.Bool();
  r.room.customProperties = in.Props(NetLimits::kMaxProperties);
  r.room.lobbyKeys = in.Strings(NetLimits::kMaxLobbyKeys, NetLimits::kMaxKey);
  r.localActor = in.I32();
  r.room.masterActor = in.I32();
  r.room.scene = in.I32();
  r.rejoinToken = in.Bin(16);
  r.chatToken = in.Bin(NetLimits::kChatTokenBytes);
  WireReader list = in.Array(NetLimits::kMaxRoomPlayers);
  while (in.ok() && !list.AtEnd()) r.players.push_back(ReadNetPlayer(list));
  // Bytes left after the players are the optional clock. A body that ends here keeps hasClock
  // false, and so does one cut off inside the clock.
  if (in.ok() && !in.AtEnd()) {
    r.tickMicros = in.U32();
    r.untilRelayMicros = in.U32();
    r.hasClock = in.ok();
  }
  return r;
}

}  // namespace trelvona
