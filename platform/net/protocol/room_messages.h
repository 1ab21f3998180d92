#pragma once
// The messages of the room connection, one struct each, shared by the client and the
// server. A struct's Write puts its fields after the message kind and its Read takes
// them back in the same order, so the two sides cannot drift apart; both sit next to
// each other in room_messages.cpp. Read leaves the reader failed (with the reason) on a
// missing field, a wrong type or a value over its limit; the caller checks ok() once.
//
// To add a message: a MsgType value, a struct here with kType, its fields, Write, Read
// and operator==, a row in the byte fixture of tests/net/room_messages_test.cpp, then
// the handler on the receiving side.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/net_object.h"
#include "platform/net/net_player.h"
#include "platform/net/net_room.h"
#include "platform/net/protocol/property_table.h"
#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "platform/net/room_info.h"
#include "platform/net/room_options.h"

namespace trelvona::msg {

// The packet of one message: its kind, then its fields.
template <typename M>
WireWriter Encode(const M& m) {
  WireWriter w(M::kType);
  m.Write(w);
  return w;
}

// A message that is its kind alone.
template <MsgType T>
struct Signal {
  static constexpr MsgType kType = T;
  void Write(WireWriter&) const {}
  static Signal Read(WireReader&) { return {}; }
  bool operator==(const Signal&) const = default;
};

// One relayed record of a view: [view, tick, seq, payload]. The payload points into the
// packet it was read from, or into the owner's buffer while it is written.
struct StreamRecord {
  uint32_t view = 0, tick = 0, seq = 0;
  std::span<const uint8_t> payload;
  void Write(WireWriter& w) const;
  static StreamRecord Read(WireReader& in);
  bool operator==(const StreamRecord& o) const;
};

// A player entry as joins and arrivals carry it; isLocal and isMasterClient are the
// client's own view and not sent.
void WritePlayer(WireWriter& w, const NetPlayer& p);
NetPlayer ReadPlayer(WireReader& in);

// ---- client -> server ----

struct Hello {
  static constexpr MsgType kType = MsgType::Hello;
  uint32_t protocolVersion = kProtocolVersion;
  std::string appVersion;
  std::string nick;  // empty: the server makes one up
  void Write(WireWriter& w) const;
  // A hello of another protocol version is read no further: its layout may differ,
  // and the answer is a refusal that names the version either way.
  static Hello Read(WireReader& in);
  bool operator==(const Hello&) const = default;
};

// The chat connection's hello, with the token its room connection got with a join.
struct ChatHello {
  static constexpr MsgType kType = MsgType::ChatHello;
  uint32_t protocolVersion = kProtocolVersion;
  std::string appVersion;
  std::vector<uint8_t> chatToken;
  void Write(WireWriter& w) const;
  static ChatHello Read(WireReader& in);
  bool operator==(const ChatHello&) const = default;
};

struct SetNick {
  static constexpr MsgType kType = MsgType::SetNick;
  int32_t actor = 0;  // 0 or the sender's own actor
  std::string nick;
  void Write(WireWriter& w) const;
  static SetNick Read(WireReader& in);
  bool operator==(const SetNick&) const = default;
};

using JoinLobby = Signal<MsgType::JoinLobby>;
using LeaveLobby = Signal<MsgType::LeaveLobby>;
using LeaveRoom = Signal<MsgType::LeaveRoom>;
using SnapshotDone = Signal<MsgType::SnapshotDone>;

// CreateRoom and JoinOrCreate: a room name (empty: the server picks one) and its options.
template <MsgType T>
struct NewRoom {
  static constexpr MsgType kType = T;
  std::string name;
  RoomOptions options;
  void Write(WireWriter& w) const;
  static NewRoom Read(WireReader& in);
  bool operator==(const NewRoom&) const = default;
};
using CreateRoom = NewRoom<MsgType::CreateRoom>;
using JoinOrCreate = NewRoom<MsgType::JoinOrCreate>;

struct JoinRoom {
  static constexpr MsgType kType = MsgType::JoinRoom;
  std::string name, password;
  std::string reservation;  // after a redirect, the seat held for this join (written when set)
  void Write(WireWriter& w) const;
  static JoinRoom Read(WireReader& in);
  bool operator==(const JoinRoom&) const = default;
};

struct JoinRandom {
  static constexpr MsgType kType = MsgType::JoinRandom;
  PropertyTable expected;  // lobby-visible properties the room must have
  void Write(WireWriter& w) const;
  static JoinRandom Read(WireReader& in);
  bool operator==(const JoinRandom&) const = default;
};

struct RejoinRoom {
  static constexpr MsgType kType = MsgType::RejoinRoom;
  std::string name;
  std::vector<uint8_t> token;  // the seat's 16 bytes from the join
  void Write(WireWriter& w) const;
  static RejoinRoom Read(WireReader& in);
  bool operator==(const RejoinRoom&) const = default;
};

// SetRoomProps and RoomProps: a change set, nil values removing their key.
template <MsgType T>
struct PropsChange {
  static constexpr MsgType kType = T;
  PropertyTable changes;
  void Write(WireWriter& w) const;
  static PropsChange Read(WireReader& in);
  bool operator==(const PropsChange&) const = default;
};
using SetRoomProps = PropsChange<MsgType::SetRoomProps>;
using RoomProps = PropsChange<MsgType::RoomProps>;

// SetRoomFlags and RoomFlags.
template <MsgType T>
struct Flags {
  static constexpr MsgType kType = T;
  bool visible = true, open = true;
  void Write(WireWriter& w) const;
  static Flags Read(WireReader& in);
  bool operator==(const Flags&) const = default;
};
using SetRoomFlags = Flags<MsgType::SetRoomFlags>;
using RoomFlags = Flags<MsgType::RoomFlags>;

// SetPlayerProps and PlayerProps.
template <MsgType T>
struct PlayerChange {
  static constexpr MsgType kType = T;
  int32_t actor = 0;
  PropertyTable changes;
  void Write(WireWriter& w) const;
  static PlayerChange Read(WireReader& in);
  bool operator==(const PlayerChange&) const = default;
};
using SetPlayerProps = PlayerChange<MsgType::SetPlayerProps>;
using PlayerProps = PlayerChange<MsgType::PlayerProps>;

struct Instantiate {
  static constexpr MsgType kType = MsgType::Instantiate;
  uint32_t view = 0;
  std::string templateName;
  NetVec3 position;
  NetQuat rotation;
  uint32_t group = 0;  // as sent; the server refuses one over 255
  std::vector<NetValue> data;
  void Write(WireWriter& w) const;
  static Instantiate Read(WireReader& in);
  bool operator==(const Instantiate&) const = default;
};

// Destroy and ObjectDestroyed.
template <MsgType T>
struct ViewOnly {
  static constexpr MsgType kType = T;
  uint32_t view = 0;
  void Write(WireWriter& w) const;
  static ViewOnly Read(WireReader& in);
  bool operator==(const ViewOnly&) const = default;
};
using Destroy = ViewOnly<MsgType::Destroy>;
using ObjectDestroyed = ViewOnly<MsgType::ObjectDestroyed>;

// Stream (an owner's records), StreamBatch (the room's relay) and LateStreamBatch.
// Senders that fill packets up to a budget write the kind and then each record's
// bytes; this struct is the whole packet.
template <MsgType T>
struct Records {
  static constexpr MsgType kType = T;
  std::vector<StreamRecord> records;
  void Write(WireWriter& w) const;
  static Records Read(WireReader& in);
  bool operator==(const Records&) const = default;
};
using Stream = Records<MsgType::Stream>;
using StreamBatch = Records<MsgType::StreamBatch>;
using LateStreamBatch = Records<MsgType::LateStreamBatch>;

// LoadScene and SceneLoad: a build index.
template <MsgType T>
struct Scene {
  static constexpr MsgType kType = T;
  int32_t scene = 0;
  void Write(WireWriter& w) const;
  static Scene Read(WireReader& in);
  bool operator==(const Scene&) const = default;
};
using LoadScene = Scene<MsgType::LoadScene>;
using SceneLoad = Scene<MsgType::SceneLoad>;

struct Ping {
  static constexpr MsgType kType = MsgType::Ping;
  uint32_t clientMillis = 0;  // the client's clock, returned in the pong
  void Write(WireWriter& w) const;
  static Ping Read(WireReader& in);
  bool operator==(const Ping&) const = default;
};

struct SetInterest {
  static constexpr MsgType kType = MsgType::SetInterest;
  std::vector<uint8_t> groups;  // read back, a group over 255 fails the message
  void Write(WireWriter& w) const;
  static SetInterest Read(WireReader& in);
  bool operator==(const SetInterest&) const = default;
};

// ---- server -> client ----

struct Welcome {
  static constexpr MsgType kType = MsgType::Welcome;
  uint32_t connection = 0;
  void Write(WireWriter& w) const;
  static Welcome Read(WireReader& in);
  bool operator==(const Welcome&) const = default;
};

// The connection is refused and about to be closed.
struct Refused {
  static constexpr MsgType kType = MsgType::Refused;
  int32_t code = 0;  // a NetError
  std::string message;
  void Write(WireWriter& w) const;
  static Refused Read(WireReader& in);
  bool operator==(const Refused&) const = default;
};

using LobbyJoined = Signal<MsgType::LobbyJoined>;
using LobbyLeft = Signal<MsgType::LobbyLeft>;
using RoomLeft = Signal<MsgType::RoomLeft>;
using SnapshotEnd = Signal<MsgType::SnapshotEnd>;

// Changed lines of the lobby's list; a first one after joining the lobby has them all.
struct RoomList {
  static constexpr MsgType kType = MsgType::RoomList;
  std::vector<RoomInfo> rooms;
  void Write(WireWriter& w) const;
  // One line, for senders that split a long list over several packets.
  static void WriteEntry(WireWriter& w, const RoomInfo& room);
  static RoomList Read(WireReader& in);
  bool operator==(const RoomList&) const = default;
};

// The answer to a join that got a seat: the room, this client's actor, the players
// already there and, from servers that relay on a room clock, that clock. The room's
// objects and a SnapshotEnd follow.
struct RoomJoined {
  static constexpr MsgType kType = MsgType::RoomJoined;
  bool created = false;
  NetRoom room;  // playerCount is counted by the client
  int localActor = 0;
  std::vector<uint8_t> rejoinToken;
  std::vector<uint8_t> chatToken;  // what the chat connection shows to speak for this one
  std::vector<NetPlayer> players;
  bool hasClock = false;
  uint32_t tickMicros = 0;        // the room's tick length
  uint32_t untilRelayMicros = 0;  // from the reply to the room's next relay
  void Write(WireWriter& w) const;
  static RoomJoined Read(WireReader& in);
  bool operator==(const RoomJoined&) const = default;
};

// JoinFailed (op is a JoinOp) and OpRefused (op is the refused request's MsgType).
template <MsgType T>
struct Refusal {
  static constexpr MsgType kType = T;
  uint32_t op = 0;
  int16_t code = 0;  // a NetError
  std::string message;
  void Write(WireWriter& w) const;
  static Refusal Read(WireReader& in);
  bool operator==(const Refusal&) const = default;
};
using JoinFailed = Refusal<MsgType::JoinFailed>;
using OpRefused = Refusal<MsgType::OpRefused>;

struct PlayerJoined {
  static constexpr MsgType kType = MsgType::PlayerJoined;
  NetPlayer player;
  void Write(WireWriter& w) const;
  static PlayerJoined Read(WireReader& in);
  bool operator==(const PlayerJoined&) const = default;
};

struct PlayerLeft {
  static constexpr MsgType kType = MsgType::PlayerLeft;
  int32_t actor = 0;
  bool inactive = false;  // the seat is kept for a rejoin
  void Write(WireWriter& w) const;
  static PlayerLeft Read(WireReader& in);
  bool operator==(const PlayerLeft&) const = default;
};

struct MasterChanged {
  static constexpr MsgType kType = MsgType::MasterChanged;
  int32_t actor = 0;
  void Write(WireWriter& w) const;
  static MasterChanged Read(WireReader& in);
  bool operator==(const MasterChanged&) const = default;
};

struct NickChanged {
  static constexpr MsgType kType = MsgType::NickChanged;
  int32_t actor = 0;
  std::string nick;
  void Write(WireWriter& w) const;
  static NickChanged Read(WireReader& in);
  bool operator==(const NickChanged&) const = default;
};

// An object of the room with the latest record of its view, if it has one.
struct ObjectCreated {
  static constexpr MsgType kType = MsgType::ObjectCreated;
  NetObject object;  // isMine is the client's own view and not sent
  bool hasRecord = false;
  uint32_t tick = 0, seq = 0;
  std::vector<uint8_t> record;
  void Write(WireWriter& w) const;
  static ObjectCreated Read(WireReader& in);
  bool operator==(const ObjectCreated&) const = default;
};

struct Pong {
  static constexpr MsgType kType = MsgType::Pong;
  uint32_t clientMillis = 0;
  // In a room, the room's clock as RoomJoined carries it.
  bool hasClock = false;
  uint32_t tickMicros = 0, untilRelayMicros = 0;
  void Write(WireWriter& w) const;
  static Pong Read(WireReader& in);
  bool operator==(const Pong&) const = default;
};

struct ServerDraining {
  static constexpr MsgType kType = MsgType::ServerDraining;
  uint32_t seconds = 0;  // until the service closes; no new joins meanwhile
  void Write(WireWriter& w) const;
  static ServerDraining Read(WireReader& in);
  bool operator==(const ServerDraining&) const = default;
};

// The room of a join lives on another node: join it there.
struct Redirect {
  static constexpr MsgType kType = MsgType::Redirect;
  std::string room;
  std::string address;      // HOST:PORT
  std::string reservation;  // the seat held there for this join (written when set)
  void Write(WireWriter& w) const;
  static Redirect Read(WireReader& in);
  bool operator==(const Redirect&) const = default;
};

}  // namespace trelvona::msg
