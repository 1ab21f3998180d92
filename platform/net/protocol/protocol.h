#pragma once
// The message kinds, failure codes and limits of the room and chat protocol. Every
// packet is a sequence of msgpack values: the message kind first, then its fields.
// Values are explicit because they are on the wire; never renumber one.
#include <cstddef>
#include <cstdint>

namespace trelvona {

inline constexpr uint32_t kProtocolVersion = 3;

// ENet channels: reliable and ordered for everything but the per-tick stream.
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kStreamChannel = 1;
inline constexpr uint8_t kChannelCount = 2;

enum class MsgType : uint8_t {
  // client -> server, room connection
  Hello = 1,    // protocol version, app version, nick name
  SetNick = 2,  // actor, nick
  JoinLobby = 3,
  LeaveLobby = 4,
  CreateRoom = 5,    // name, options
  JoinRoom = 6,      // name, password, and after a redirect the seat reservation
  JoinRandom = 7,    // expected properties
  JoinOrCreate = 8,  // name, options
  RejoinRoom = 9,    // name, token
  LeaveRoom = 10,
  SetRoomProps = 11,    // properties
  SetRoomFlags = 12,    // visible, open
  SetPlayerProps = 13,  // actor, properties
  Instantiate = 14,     // view, template, position, rotation, group, data
  Destroy = 15,         // view
  Stream = 16,          // records: [view, tick, seq, payload]...
  LoadScene = 17,       // scene index
  Ping = 18,            // client time
  SnapshotDone = 19,    // the client applied the room snapshot; stream may follow
  SetInterest = 20,     // group list to receive

  // server -> client, room connection
  Welcome = 64,  // connection id
  Refused = 65,  // code, message (connection refused before disconnect)
  LobbyJoined = 66,
  LobbyLeft = 67,
  RoomList = 68,    // entries
  RoomJoined = 69,  // snapshot, with this connection's chat token
  RoomLeft = 70,
  JoinFailed = 71,       // operation, code, message
  PlayerJoined = 72,     // player
  PlayerLeft = 73,       // actor, still inactive
  MasterChanged = 74,    // actor
  PlayerProps = 75,      // actor, changes
  NickChanged = 76,      // actor, nick
  RoomProps = 77,        // changes
  RoomFlags = 78,        // visible, open
  ObjectCreated = 79,    // object
  ObjectDestroyed = 80,  // view
  StreamBatch = 81,      // records
  SceneLoad = 82,        // scene index
  Pong = 83,             // client time
  OpRefused = 84,        // operation, code, message
  SnapshotEnd = 85,      // the room snapshot is complete
  LateStreamBatch = 86,  // records that reached the room after its relay, sent soon after it
  ServerDraining = 87,   // seconds until the service closes; no new joins meanwhile
  Redirect = 88,         // room name, HOST:PORT of the node that holds the room, seat reservation (or empty)

  // client -> server, chat connection
  ChatHello = 128,      // protocol version, app version, chat token of the room connection
  ChatSubscribe = 129,  // channels, last message id, history count
  ChatUnsubscribe = 130,
  ChatPublish = 131,        // channel, text
  ChatPrivate = 132,        // user, text
  ChatStatus = 133,         // status, message
  ChatAddFriends = 134,     // users whose status this user follows
  ChatRemoveFriends = 135,  // users

  // server -> client, chat connection
  ChatWelcome = 160,       // the user id the service gave this connection
  ChatSubscribed = 161,    // channel, ok, history [id, sender, text]...
  ChatUnsubscribed = 162,  // channel
  ChatMessages = 163,      // channel, [id, sender, text]...
  ChatPrivateMsg = 164,    // sender, target, text
  ChatStatusUpdate = 165,  // user, status, message
  ChatUserSubscribed = 166,
  ChatUserUnsubscribed = 167,
  ChatError = 168,  // code, message
};

// The kind's name for log lines and refusals.
inline const char* MsgTypeName(MsgType t) {
  switch (t) {
    case MsgType::Hello: return "Hello";
    case MsgType::SetNick: return "SetNick";
    case MsgType::JoinLobby: return "JoinLobby";
    case MsgType::LeaveLobby: return "LeaveLobby";
    case MsgType::CreateRoom: return "CreateRoom";
    case MsgType::JoinRoom: return "JoinRoom";
    case MsgType::JoinRandom: return "JoinRandom";
    case MsgType::JoinOrCreate: return "JoinOrCreate";
    case MsgType::RejoinRoom: return "RejoinRoom";
    case MsgType::LeaveRoom: return "LeaveRoom";
    case MsgType::SetRoomProps: return "SetRoomProps";
    case MsgType::SetRoomFlags: return "SetRoomFlags";
    case MsgType::SetPlayerProps: return "SetPlayerProps";
    case MsgType::Instantiate: return "Instantiate";
    case MsgType::Destroy: return "Destroy";
    case MsgType::Stream: return "Stream";
    case MsgType::LoadScene: return "LoadScene";
    case MsgType::Ping: return "Ping";
    case MsgType::SnapshotDone: return "SnapshotDone";
    case MsgType::SetInterest: return "SetInterest";
    case MsgType::Welcome: return "Welcome";
    case MsgType::Refused: return "Refused";
    case MsgType::LobbyJoined: return "LobbyJoined";
    case MsgType::LobbyLeft: return "LobbyLeft";
    case MsgType::RoomList: return "RoomList";
    case MsgType::RoomJoined: return "RoomJoined";
    case MsgType::RoomLeft: return "RoomLeft";
    case MsgType::JoinFailed: return "JoinFailed";
    case MsgType::PlayerJoined: return "PlayerJoined";
    case MsgType::PlayerLeft: return "PlayerLeft";
    case MsgType::MasterChanged: return "MasterChanged";
    case MsgType::PlayerProps: return "PlayerProps";
    case MsgType::NickChanged: return "NickChanged";
    case MsgType::RoomProps: return "RoomProps";
    case MsgType::RoomFlags: return "RoomFlags";
    case MsgType::ObjectCreated: return "ObjectCreated";
    case MsgType::ObjectDestroyed: return "ObjectDestroyed";
    case MsgType::StreamBatch: return "StreamBatch";
    case MsgType::SceneLoad: return "SceneLoad";
    case MsgType::Pong: return "Pong";
    case MsgType::OpRefused: return "OpRefused";
    case MsgType::SnapshotEnd: return "SnapshotEnd";
    case MsgType::LateStreamBatch: return "LateStreamBatch";
    case MsgType::ServerDraining: return "ServerDraining";
    case MsgType::Redirect: return "Redirect";
    case MsgType::ChatHello: return "ChatHello";
    case MsgType::ChatSubscribe: return "ChatSubscribe";
    case MsgType::ChatUnsubscribe: return "ChatUnsubscribe";
    case MsgType::ChatPublish: return "ChatPublish";
    case MsgType::ChatPrivate: return "ChatPrivate";
    case MsgType::ChatStatus: return "ChatStatus";
    case MsgType::ChatAddFriends: return "ChatAddFriends";
    case MsgType::ChatRemoveFriends: return "ChatRemoveFriends";
    case MsgType::ChatWelcome: return "ChatWelcome";
    case MsgType::ChatSubscribed: return "ChatSubscribed";
    case MsgType::ChatUnsubscribed: return "ChatUnsubscribed";
    case MsgType::ChatMessages: return "ChatMessages";
    case MsgType::ChatPrivateMsg: return "ChatPrivateMsg";
    case MsgType::ChatStatusUpdate: return "ChatStatusUpdate";
    case MsgType::ChatUserSubscribed: return "ChatUserSubscribed";
    case MsgType::ChatUserUnsubscribed: return "ChatUserUnsubscribed";
    case MsgType::ChatError: return "ChatError";
  }
  return "message";
}

// Which request a JoinFailed answers, so the client raises the matching failure event.
enum class JoinOp : uint8_t { Create = 1, Join = 2, Random = 3 };

// 16-bit return codes of refused operations, shown to the player in log lines.
enum class NetError : int16_t {
  Ok = 0,
  InvalidOperation = 1,  // not allowed in the client's current state
  InvalidArgument = 2,   // a field is missing, of the wrong type or over its limit
  RateLimited = 3,
  NotAllowed = 4,  // the sender lacks the right (owner, master, own player)
  ProtocolMismatch = 5,
  ServerFull = 6,
  ServerDraining = 7,  // the service is shutting down
  RoomNotFound = 10,
  RoomFull = 11,
  RoomClosed = 12,
  RoomNameTaken = 13,
  NoMatchFound = 14,
  WrongPassword = 15,
  TooManyAttempts = 16,
  NotSubscribed = 20,
  UserNotFound = 21,
};

inline const char* NetErrorText(NetError e) {
  switch (e) {
    case NetError::Ok: return "ok";
    case NetError::InvalidOperation: return "operation not allowed in this state";
    case NetError::InvalidArgument: return "invalid argument";
    case NetError::RateLimited: return "too many messages";
    case NetError::NotAllowed: return "not allowed";
    case NetError::ProtocolMismatch: return "protocol version mismatch";
    case NetError::ServerFull: return "server full";
    case NetError::ServerDraining: return "the server is shutting down";
    case NetError::RoomNotFound: return "room does not exist";
    case NetError::RoomFull: return "room is full";
    case NetError::RoomClosed: return "room is closed";
    case NetError::RoomNameTaken: return "a room with this name exists";
    case NetError::NoMatchFound: return "no open room found";
    case NetError::WrongPassword: return "wrong password";
    case NetError::TooManyAttempts: return "too many wrong passwords, wait a moment";
    case NetError::NotSubscribed: return "not subscribed to the channel";
    case NetError::UserNotFound: return "user is not online";
  }
  return "unknown error";
}

// Limits the server enforces on every message; clients use them to refuse early.
struct NetLimits {
  static constexpr size_t kMaxIncomingPacket = 4096;  // anything a client sends
  static constexpr size_t kMaxNick = 32;
  static constexpr size_t kMaxAppVersion = 32;
  static constexpr size_t kMaxRoomName = 64;
  static constexpr size_t kMaxPassword = 64;
  static constexpr size_t kMaxReservation = 64;  // a seat another node reserved for a join
  static constexpr size_t kMaxKey = 32;
  static constexpr size_t kMaxStringValue = 256;
  static constexpr size_t kMaxProperties = 32;    // per table (the car look has 18)
  static constexpr size_t kMaxTableBytes = 1024;  // one encoded table, so snapshots stay small
  static constexpr size_t kMaxDataBytes = 512;    // instantiate data, encoded
  static constexpr size_t kMaxLobbyKeys = 8;
  static constexpr size_t kMaxTemplateName = 64;
  static constexpr size_t kMaxInstantiateData = 16;
  static constexpr size_t kMaxObjectsPerPlayer = 16;
  static constexpr size_t kMaxRecordBytes = 256;  // one view's record per tick
  static constexpr size_t kMaxRecordValues = 32;
  static constexpr size_t kMaxRecordsPerPacket = 16;
  static constexpr int kMaxRoomPlayers = 32;
  static constexpr int kDefaultRoomPlayers = 12;
  // A room plays in one of the game's cities (build indices 1 and 2); the menu and
  // indices the game does not have would leave its players with nowhere to drive.
  static constexpr int kFirstRoomScene = 1;
  static constexpr int kLastRoomScene = 2;
  static constexpr bool IsRoomScene(int index) { return index >= kFirstRoomScene && index <= kLastRoomScene; }
  static constexpr size_t kMaxUserId = 64;
  static constexpr size_t kChatTokenBytes = 16;
  static constexpr size_t kMaxChannelName = 64;
  static constexpr size_t kMaxChatLine = 500;
  static constexpr size_t kMaxStatusMessage = 128;
  static constexpr size_t kMaxChannelsPerUser = 16;
  static constexpr size_t kMaxFriends = 256;
  static constexpr int kDefaultHistory = 20;
  static constexpr int kMaxHistory = 100;
  static constexpr uint32_t kViewsPerActor = 1000;  // view id = actor * 1000 + n
  // Room and stream packets stay under this, below ENet's 1392-byte MTU payload.
  static constexpr size_t kStreamPacketBudget = 1200;
};

}  // namespace trelvona
