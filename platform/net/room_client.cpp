/*
 * Runs a client's session with the room service and keeps a local copy of the room: its players,
 * objects, properties and clock. Service is the pump: it polls the transport, decodes each packet,
 * passes it to the handler for its kind, and then sends pings and due stream records. Handlers
 * update state_ and the local copy first and then raise callbacks, which may call back into the
 * client. Request methods only check the state and send; their outcome arrives later through
 * Service. Joining passes through the Joining state, where the snapshot is collected silently
 * until SnapshotEnd makes the room visible.
 */
#include "platform/net/room_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/net/client_transport.h"
#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "platform/text/utf8.h"

namespace trelvona {
namespace {
// The ping keeps the shown ping and the room clock's round trip current; the relay
// packets themselves keep the clock's phase, so it need not be frequent. A ping can
// wait for the server's next read, and the clock takes the shortest round trip seen,
// so the first few go a second apart to find it soon after connecting.
constexpr double kPingIntervalSeconds = 5.0;
constexpr double kFirstPingsIntervalSeconds = 1.0;
constexpr int kFirstPings = 5;

// The steady clock does not jump when the system time is changed, so deadlines and intervals hold.
// Its zero point is arbitrary: compare these values only with each other.
double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Names a refused request for logs and callbacks by the method the application called, so
// LoadScene gives "LoadLevel". Numbers without a case fall back to "request".
const char* OpText(uint32_t op) {
  switch (static_cast<MsgType>(op)) {
    case MsgType::SetNick: return "SetNickName";
    case MsgType::SetRoomProps: return "SetRoomProperties";
    case MsgType::SetRoomFlags: return "SetRoomFlags";
    case MsgType::SetPlayerProps: return "SetPlayerProperties";
    case MsgType::Instantiate: return "Instantiate";
    case MsgType::Destroy: return "Destroy";
    case MsgType::Stream: return "Stream";
    case MsgType::LoadScene: return "LoadLevel";
    case MsgType::LeaveRoom: return "LeaveRoom";
    case MsgType::JoinLobby: return "JoinLobby";
    default: return "request";
  }
}

}  // namespace

struct RoomClient::Impl {
  ClientTransport transport;
};

// Reads the whole message and checks the reader once. The handler runs only if every field was
// good, so a malformed message leaves the client's state untouched.
template <typename M>
void RoomClient::Receive(WireReader& in, void (RoomClient::*handler)(const M&)) {
  M m = M::Read(in);
  if (!in.ok()) {
    Log::Warning(std::string("room client: malformed ") + MsgTypeName(M::kType) + " dropped: " + in.error());
    return;
  }
  (this->*handler)(m);
}

// Success means the transport took the message; the server's answer, if there is one, comes later
// as a message of its own. Stream records do not go this way: SendStreams passes false as the
// second argument.
template <typename M>
bool RoomClient::Send(const M& m) {
  return impl_->transport.Send(msg::Encode(m), true);
}

RoomClient::RoomClient(RoomCallbacks* callbacks) : impl_(std::make_unique<Impl>()), callbacks_(callbacks) {}
RoomClient::~RoomClient() = default;
void RoomClient::SetCallbacks(RoomCallbacks* callbacks) { callbacks_ = callbacks; }

// Returns the condition unchanged and logs when it is false, so callers can test and report in one
// line.
bool RoomClient::Request(bool allowed, const char* what) {
  if (!allowed) Log::Warning(std::string("room client: ") + what + " is not possible while " + ToText(state_));
  return allowed;
}

// Rate and timeout come first because Connect works out its deadline from the timeout. The main
// host leads the list and the fallbacks follow in their given order.
bool RoomClient::ConnectUsingSettings(const AppSettings& settings) {
  SetSendRate(settings.sendRate);
  SetConnectTimeout(settings.connectTimeoutSeconds);
  std::vector<ServerAddress> nodes{{settings.host, settings.port}};
  nodes.insert(nodes.end(), settings.fallbacks.begin(), settings.fallbacks.end());
  return ConnectToNodes(nodes, settings.appVersion);
}

bool RoomClient::ConnectToAddress(const std::string& hostAndPort, const std::string& appVersion) {
  std::string error;
  std::optional<std::vector<ServerAddress>> nodes = ParseServerList(hostAndPort, &error);
  if (!nodes) {
    Log::Error("room client: server address " + error);
    return false;
  }
  return ConnectToNodes(*nodes, appVersion);
}

bool RoomClient::ConnectToAddress(const std::string& host, uint16_t port, const std::string& appVersion) {
  return ConnectToNodes({{host, port}}, appVersion);
}

bool RoomClient::ConnectToNodes(const std::vector<ServerAddress>& nodes, const std::string& appVersion) {
  if (nodes.empty()) return Request(false, "connecting to no server");
  if (!Request(state_ == ClientState::Disconnected, "connecting")) return false;
  // A rejoin still wanted from an earlier connection must not carry over into this one.
  wantRejoin_ = false;
  nodes_ = nodes;
  // Node 0 is tried right here, so the search for another starts at 1.
  nextNode_ = 1;
  if (Connect(nodes[0].host, nodes[0].port, appVersion)) return true;
  return TryNextNode(appVersion);
}

// Starts an attempt on the next node that can be tried. nextNode_ keeps its place between calls,
// so when an attempt times out later the search goes on from there. True means only that an
// attempt has begun.
bool RoomClient::TryNextNode(const std::string& appVersion) {
  ServerAddress failed{host_, port_};
  while (nextNode_ < nodes_.size()) {
    const ServerAddress& next = nodes_[nextNode_++];
    // Skips a repeat of the node that has just failed: with A, A, B, a failure of A leads straight
    // to B.
    if (next == failed) continue;
    Log::Warning("room client: " + failed.Text() + " cannot be reached; trying " + next.Text());
    if (Connect(next.host, next.port, appVersion)) return true;
    failed = next;
  }
  return false;
}

// Starts connecting and returns at once. The client stays in Connecting until the server's Welcome
// arrives or the deadline passes.
bool RoomClient::Connect(const std::string& host, uint16_t port, const std::string& appVersion) {
  if (!Request(state_ == ClientState::Disconnected, "connecting")) return false;
  if (appVersion.size() > NetLimits::kMaxAppVersion) {
    Log::Error("room client: app version longer than " + std::to_string(NetLimits::kMaxAppVersion) + " bytes");
    return false;
  }
  std::string error;
  if (!impl_->transport.Connect(host, port, &error)) {
    Log::Error("room client: " + error);
    // Kept on failure too: TryNextNode reads the failed address from here.
    host_ = host;
    port_ = port;
    return false;
  }
  host_ = host;
  port_ = port;
  appVersion_ = appVersion;
  // A refusal counts only for the connection it came on.
  refusedByServer_ = false;
  state_ = ClientState::Connecting;
  connectDeadline_ = NowSeconds() + connectTimeout_;
  return true;
}

bool RoomClient::Reconnect() {
  if (host_.empty()) return Request(false, "reconnecting without an earlier connection");
  wantRejoin_ = false;
  // The last node first; when it cannot be reached, the nodes given at the start in turn.
  nextNode_ = 0;
  if (Connect(host_, port_, appVersion_)) return true;
  // Connect also returns false when the client is not disconnected, and in that case no other node
  // may be tried.
  return state_ == ClientState::Disconnected && TryNextNode(appVersion_);
}

bool RoomClient::ReconnectAndRejoin() {
  if (!Reconnect()) return false;
  // Set after Reconnect, which clears it. Without an earlier room or a 16-byte token this is a
  // plain reconnect and still returns true. OnWelcome acts on the flag.
  wantRejoin_ = !lastRoom_.empty() && rejoinToken_.size() == 16;
  return true;
}

void RoomClient::Disconnect() {
  if (state_ == ClientState::Disconnected) return;
  // Noted before the state changes, to know below whether a room was left.
  bool wasInRoom = state_ == ClientState::InRoom;
  impl_->transport.Close();
  state_ = ClientState::Disconnected;
  ResetRoom();
  roomList_.clear();
  if (wasInRoom) Fire([](RoomCallbacks& c) { c.OnLeftRoom(); });
  // Raised on the next Service so the caller's frame, not its button handler, sees it.
  pendingCause_ = DisconnectCause::ClientLogic;
}

// Forgets everything that belongs to one room, including the stream handlers in views_, which must
// be set again for the next room. lastRoom_ and rejoinToken_ stay, because rejoining needs them.
void RoomClient::ResetRoom() {
  roomClock_.Reset();
  players_.clear();
  objects_.clear();
  views_.clear();
  room_ = NetRoom{};
  localActor_ = 0;
  nextView_ = 1;
  createdPending_ = false;
}

// Handles a lost link as well as a connect attempt that ran out of time. While still connecting it
// first tries the remaining nodes, and only when none is left does the application hear of it.
void RoomClient::OnTransportDisconnected() {
  ClientState was = state_;
  state_ = ClientState::Disconnected;
  // A node that cannot be reached hands over to the next one given, out of the player's
  // sight; a redirect goes to the room's own node or nowhere.
  if (was == ClientState::Connecting && !refusedByServer_ && !redirected_) {
    bool rejoin = wantRejoin_;
    if (TryNextNode(appVersion_)) {
      wantRejoin_ = rejoin;
      return;
    }
  }
  if (was == ClientState::InRoom) Fire([](RoomCallbacks& c) { c.OnLeftRoom(); });
  ResetRoom();
  roomList_.clear();
  // A refusal comes first, because the server announces it before the link goes down and the state
  // may still be Connecting. Otherwise a loss while connecting is a failed connect, and a later
  // one counts as the server's doing.
  DisconnectCause cause = refusedByServer_                 ? DisconnectCause::ServerRefused
                          : was == ClientState::Connecting ? DisconnectCause::ConnectFailed
                                                           : DisconnectCause::DisconnectByServer;
  Log::Warning(std::string("room client: disconnected (") + ToText(cause) + ")");
  Fire([&](RoomCallbacks& c) { c.OnDisconnected(cause); });
}

// Call it regularly, ideally every frame: nothing is received, pinged or streamed in between. It
// first reports a disconnect made by the application, then empties the event queue, and only then
// looks at the clock for timeouts, pings and records.
void RoomClient::Service() {
  if (pendingCause_ != DisconnectCause::None) {
    DisconnectCause cause = pendingCause_;
    pendingCause_ = DisconnectCause::None;
    Fire([&](RoomCallbacks& c) { c.OnDisconnected(cause); });
  }
  ClientTransport& t = impl_->transport;
  ClientTransport::Event ev;
  // open() is asked each time round because handling an event can close the transport, as
  // Disconnect from a callback or a redirect does.
  while (t.open() && t.Poll(ev)) {
    switch (ev.kind) {
      case ClientTransport::EventKind::Connected: {
        // Restarts the quick first pings, since a new link needs its round trip measured afresh.
        pingsSent_ = 0;
        // The link is up but the state stays Connecting: only the Welcome that answers this Hello
        // completes the connection.
        Send(msg::Hello{kProtocolVersion, appVersion_, nick_});
        break;
      }
      case ClientTransport::EventKind::Disconnected:
        t.Close();
        OnTransportDisconnected();
        return;
      case ClientTransport::EventKind::Received: Handle(ev.data); break;
    }
    if (state_ == ClientState::Disconnected) return;  // a callback disconnected
  }
  double now = NowSeconds();
  // ENet alone would keep trying an unreachable server for about fifteen seconds.
  if (state_ == ClientState::Connecting && now >= connectDeadline_) {
    // Running out of time is treated like a lost link, so the fallback nodes get their turn.
    t.Close();
    OnTransportDisconnected();
    return;
  }
  if (IsConnected() && now >= nextPing_) {
    // The first four pings schedule the next one a second later. The fifth makes the count equal
    // to kFirstPings, and from then on the gap is five seconds.
    nextPing_ = now + (++pingsSent_ < kFirstPings ? kFirstPingsIntervalSeconds : kPingIntervalSeconds);
    // Milliseconds cut to 32 bits, which wrap after about 49.7 days. OnPong subtracts in the same
    // width, so the wrap does no harm.
    Send(msg::Ping{static_cast<uint32_t>(static_cast<uint64_t>(now * 1000) & 0xffffffffu)});
  }
  if (state_ == ClientState::InRoom) SendStreams(now);
  t.Flush();
}

// The first value names the message kind, and the rest is left to that message's own Read. An
// unknown kind is logged and ignored and does not end the connection.
void RoomClient::Handle(const std::vector<uint8_t>& bytes) {
  WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
  uint32_t raw = in.U32();
  if (!in.ok()) {
    Log::Warning("room client: undecodable packet from the server dropped: " + in.error());
    return;
  }
  switch (static_cast<MsgType>(raw)) {
    case MsgType::Welcome: return Receive(in, &RoomClient::OnWelcome);
    case MsgType::Refused: return Receive(in, &RoomClient::OnRefused);
    case MsgType::LobbyJoined: return Receive(in, &RoomClient::OnLobbyJoined);
    case MsgType::LobbyLeft: return Receive(in, &RoomClient::OnLobbyLeft);
    case MsgType::RoomList: return Receive(in, &RoomClient::OnRoomList);
    case MsgType::RoomJoined: return Receive(in, &RoomClient::OnRoomJoined);
    case MsgType::SnapshotEnd: return Receive(in, &RoomClient::OnSnapshotEnd);
    case MsgType::JoinFailed: return Receive(in, &RoomClient::OnJoinFailed);
    case MsgType::RoomLeft: return Receive(in, &RoomClient::OnRoomLeft);
    case MsgType::PlayerJoined: return Receive(in, &RoomClient::OnPlayerJoined);
    case MsgType::PlayerLeft: return Receive(in, &RoomClient::OnPlayerLeft);
    case MsgType::MasterChanged: return Receive(in, &RoomClient::OnMasterChanged);
    case MsgType::PlayerProps: return Receive(in, &RoomClient::OnPlayerProps);
    case MsgType::NickChanged: return Receive(in, &RoomClient::OnNickChanged);
    case MsgType::RoomProps: return Receive(in, &RoomClient::OnRoomProps);
    case MsgType::RoomFlags: return Receive(in, &RoomClient::OnRoomFlags);
    case MsgType::ObjectCreated: return Receive(in, &RoomClient::OnObjectCreated);
    case MsgType::ObjectDestroyed: return Receive(in, &RoomClient::OnObjectDestroyed);
    case MsgType::StreamBatch: return Receive(in, &RoomClient::OnStreamBatch);
    case MsgType::LateStreamBatch: return Receive(in, &RoomClient::OnLateStreamBatch);
    case MsgType::SceneLoad: return Receive(in, &RoomClient::OnSceneLoad);
    case MsgType::Pong: return Receive(in, &RoomClient::OnPong);
    case MsgType::Redirect: return Receive(in, &RoomClient::OnRedirect);
    case MsgType::ServerDraining: return Receive(in, &RoomClient::OnServerDraining);
    case MsgType::OpRefused: return Receive(in, &RoomClient::OnOpRefused);
    default: Log::Warning("room client: unexpected message " + std::to_string(raw) + " ignored"); return;
  }
}

// A connection is made for one of three reasons, checked in this order: to follow a redirect, to
// rejoin the last room, or plainly to connect. Only the last raises OnConnectedToMaster.
void RoomClient::OnWelcome(const msg::Welcome&) {
  if (redirected_) {
    // The player asked to join, not to connect: the node change stays out of sight.
    beforeJoin_ = ClientState::ConnectedToMaster;
    state_ = ClientState::Joining;
    msg::JoinRoom join{redirected_->room, redirected_->password, redirected_->reservation};
    // The join now goes out by room name, so a failure would come back as an ordinary join. This
    // remembers that the player asked for a random one.
    redirectedRandom_ = redirected_->random;
    redirected_.reset();
    Send(join);
    return;
  }
  if (wantRejoin_) {
    // Cleared before sending, so one request leads to one rejoin.
    wantRejoin_ = false;
    beforeJoin_ = ClientState::ConnectedToMaster;
    state_ = ClientState::Joining;
    Send(msg::RejoinRoom{lastRoom_, rejoinToken_});
    return;
  }
  state_ = ClientState::ConnectedToMaster;
  Fire([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

void RoomClient::OnRefused(const msg::Refused& m) {
  // Only noted here; the state changes when the link goes down. OnTransportDisconnected then skips
  // the other nodes and reports ServerRefused.
  refusedByServer_ = true;
  Log::Error("room client: the server refused the connection: " + m.message + " - " + std::to_string(m.code));
}

void RoomClient::OnLobbyJoined(const msg::LobbyJoined&) {
  state_ = ClientState::InLobby;
  Fire([](RoomCallbacks& c) { c.OnJoinedLobby(); });
}

void RoomClient::OnLobbyLeft(const msg::LobbyLeft&) {
  roomList_.clear();
  // The answer may arrive when a join is already under way, and it must not undo the Joining
  // state.
  if (state_ == ClientState::InLobby) state_ = ClientState::ConnectedToMaster;
  Fire([](RoomCallbacks& c) { c.OnLeftLobby(); });
}

// The message holds only changes: rooms marked as removed are erased and others replace their
// entry. The callback gets the changes, while RoomList() returns the full list.
void RoomClient::OnRoomList(const msg::RoomList& m) {
  for (const auto& r : m.rooms) {
    if (r.removedFromList)
      roomList_.erase(r.name);
    else
      roomList_[r.name] = r;
  }
  Fire([&](RoomCallbacks& c) { c.OnRoomListUpdate(m.rooms); });
}

// Begins the snapshot. The state stays Joining, so the messages that follow fill the local copy
// without raising room callbacks until OnSnapshotEnd.
void RoomClient::OnRoomJoined(const msg::RoomJoined& m) {
  ResetRoom();
  // Must follow ResetRoom, which clears the flag. OnSnapshotEnd uses it to raise OnCreatedRoom.
  createdPending_ = m.created;
  room_ = m.room;
  room_.scene = CityOrNone(room_.scene);
  localActor_ = m.localActor;
  // Replaces the token of any earlier room; together with lastRoom_ it is what RejoinRoom sends.
  rejoinToken_ = m.rejoinToken;
  chatToken_ = m.chatToken;
  for (const auto& p : m.players) players_[p.actorNumber] = p;
  // ENet's round trip starts from a guess of half a second; the first ping reply
  // measures the real one.
  if (m.hasClock) FollowRoomClock(m.tickMicros, m.untilRelayMicros, 0);
  lastRoom_ = room_.name;
  state_ = ClientState::Joining;  // the objects and SnapshotEnd follow
}

// The local copy is complete, so the room opens to the application. The order is fixed: creation,
// joining, the objects already there, and last the scene.
void RoomClient::OnSnapshotEnd(const msg::SnapshotEnd&) {
  state_ = ClientState::InRoom;
  for (auto& [actor, p] : players_) {
    // Both flags are worked out here from the actor numbers, since they depend on who is looking
    // and who is master now.
    p.isLocal = actor == localActor_;
    p.isMasterClient = actor == room_.masterActor;
  }
  room_.playerCount = static_cast<int>(PlayerList().size());
  Send(msg::SnapshotDone{});
  if (createdPending_) Fire([](RoomCallbacks& c) { c.OnCreatedRoom(); });
  createdPending_ = false;
  Fire([](RoomCallbacks& c) { c.OnJoinedRoom(); });
  for (const auto& entry : objects_) {
    const auto& object = entry.second;
    if (state_ == ClientState::InRoom) Fire([&](RoomCallbacks& c) { c.OnObjectInstantiated(object); });
  }
  // A negative scene means that none is loaded yet. The state is asked again because an earlier
  // callback may have left the room.
  if (syncScene_ && room_.scene >= 0 && state_ == ClientState::InRoom)
    Fire([&](RoomCallbacks& c) { c.OnLoadScene(room_.scene); });
}

void RoomClient::OnJoinFailed(const msg::JoinFailed& m) {
  // Returns to the lobby or the master connection, wherever the join began. In any other state the
  // answer is late and must not move the client.
  if (state_ == ClientState::Joining) state_ = beforeJoin_;
  // Reports a redirected random join as the random join the player asked for, whatever operation
  // the server names.
  uint32_t op = redirectedRandom_ ? static_cast<uint32_t>(JoinOp::Random) : m.op;
  redirectedRandom_ = false;
  switch (static_cast<JoinOp>(op)) {
    case JoinOp::Create: Fire([&](RoomCallbacks& c) { c.OnCreateRoomFailed(m.code, m.message); }); break;
    case JoinOp::Random: Fire([&](RoomCallbacks& c) { c.OnJoinRandomFailed(m.code, m.message); }); break;
    default: Fire([&](RoomCallbacks& c) { c.OnJoinRoomFailed(m.code, m.message); }); break;
  }
}

void RoomClient::OnRoomLeft(const msg::RoomLeft&) {
  ResetRoom();
  state_ = ClientState::ConnectedToMaster;
  Fire([](RoomCallbacks& c) { c.OnLeftRoom(); });
  // OnLeftRoom may already have started another join; then the client is no longer idle and this
  // second callback would mislead.
  if (state_ == ClientState::ConnectedToMaster) Fire([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

// An entry with the same actor number is replaced, which also brings back a player who was kept as
// inactive.
void RoomClient::OnPlayerJoined(const msg::PlayerJoined& m) {
  NetPlayer& stored = players_[m.player.actorNumber] = m.player;
  stored.isMasterClient = stored.actorNumber == room_.masterActor;
  // Counted through PlayerList, so inactive players do not add to it.
  room_.playerCount = static_cast<int>(PlayerList().size());
  if (InRoom()) Fire([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(stored); });
}

void RoomClient::OnPlayerLeft(const msg::PlayerLeft& m) {
  auto it = players_.find(m.actor);
  if (it == players_.end()) return;
  // The callback needs the player's data after the entry may have been erased.
  NetPlayer copy = it->second;
  // A player who first goes inactive and is removed later is reported once, at the first step.
  bool wasActive = !copy.isInactive;
  // An inactive player keeps the entry, properties included, in case of a return.
  if (m.inactive)
    it->second.isInactive = true;
  else
    players_.erase(it);
  room_.playerCount = static_cast<int>(PlayerList().size());
  copy.isInactive = true;
  if (wasActive && InRoom()) Fire([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(copy); });
}

// Sets the flag on every player, so the old master loses it in the same step. If the new master is
// not in the list, the number is kept but no callback is raised.
void RoomClient::OnMasterChanged(const msg::MasterChanged& m) {
  room_.masterActor = m.actor;
  for (auto& [a, p] : players_) p.isMasterClient = a == m.actor;
  if (const NetPlayer* p = Player(m.actor); p && InRoom())
    Fire([&](RoomCallbacks& c) { c.OnMasterClientSwitched(*p); });
}

void RoomClient::OnPlayerProps(const msg::PlayerProps& m) {
  NetPlayer* p = MutablePlayer(m.actor);
  if (!p) return;
  // Merged before the callback, so the player passed to it already shows the new values, while the
  // second argument holds only what changed.
  p->customProperties.Merge(m.changes);
  if (InRoom()) Fire([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(*p, m.changes); });
}

void RoomClient::OnNickChanged(const msg::NickChanged& m) {
  if (NetPlayer* p = MutablePlayer(m.actor)) p->nickName = m.nick;
}

void RoomClient::OnRoomProps(const msg::RoomProps& m) {
  room_.customProperties.Merge(m.changes);
  if (InRoom()) Fire([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(m.changes); });
}

void RoomClient::OnRoomFlags(const msg::RoomFlags& m) {
  room_.isVisible = m.visible;
  room_.isOpen = m.open;
}

void RoomClient::OnObjectCreated(const msg::ObjectCreated& m) {
  int view = m.object.viewId;
  NetObject& stored = objects_[view] = m.object;
  // Must be set before the record is applied, because ApplyRecord passes over our own objects.
  stored.isMine = stored.ownerActor == localActor_;
  // The object is stored by now; ApplyRecord ignores records of views it cannot find.
  if (m.hasRecord) ApplyRecord(view, m.tick, m.seq, m.record);
  if (InRoom()) Fire([&](RoomCallbacks& c) { c.OnObjectInstantiated(objects_[view]); });
}

void RoomClient::OnObjectDestroyed(const msg::ObjectDestroyed& m) {
  int view = static_cast<int>(m.view);
  auto it = objects_.find(view);
  // Also ends here for our own objects, which Destroy has already removed; those raise no
  // callback.
  if (it == objects_.end()) return;
  NetObject gone = it->second;
  objects_.erase(it);
  // Drops the handler and the last sequence number, so a later object with this view id starts
  // afresh.
  views_.erase(view);
  Fire([&](RoomCallbacks& c) { c.OnObjectDestroyed(gone); });
}

void RoomClient::OnStreamBatch(const msg::StreamBatch& m) {
  // Records that overtake the snapshot on the unreliable channel are of no use yet.
  if (!InRoom()) return;
  // The arrival of a regular batch tells the clock when the room relays. OnLateStreamBatch leaves
  // this out and only applies its records.
  roomClock_.SawRelay(NowSeconds());
  ApplyRecords(m.records);
}

void RoomClient::OnLateStreamBatch(const msg::LateStreamBatch& m) {
  if (InRoom()) ApplyRecords(m.records);
}

void RoomClient::ApplyRecords(const std::vector<msg::StreamRecord>& records) {
  for (const auto& r : records) ApplyRecord(static_cast<int>(r.view), r.tick, r.seq, r.payload);
}

void RoomClient::OnSceneLoad(const msg::SceneLoad& m) {
  // Kept even when scene syncing is off, so the room's state stays current.
  room_.scene = CityOrNone(m.scene);
  if (syncScene_ && InRoom() && room_.scene >= 0) Fire([&](RoomCallbacks& c) { c.OnLoadScene(m.scene); });
}

void RoomClient::OnPong(const msg::Pong& m) {
  uint32_t nowMs = static_cast<uint32_t>(static_cast<uint64_t>(NowSeconds() * 1000) & 0xffffffffu);
  // The subtraction is unsigned, so it survives the wrap: sent at 4294967290 and answered at 4
  // gives 10 ms.
  pingMs_ = static_cast<int>(nowMs - m.clientMillis);
  if (m.hasClock) FollowRoomClock(m.tickMicros, m.untilRelayMicros, pingMs_ / 1000.0);
}

void RoomClient::OnRedirect(const msg::Redirect& m) {
  // A redirect answers a join; outside Joining there is nothing left to move.
  if (state_ == ClientState::Joining) FollowRedirect(m.room, m.address, m.reservation);
}

void RoomClient::OnServerDraining(const msg::ServerDraining& m) {
  // The cap of one day keeps the value within an int whatever the server sends.
  drainingSeconds_ = static_cast<int>(std::min<uint32_t>(m.seconds, 86400));
  Log::Warning("room client: the room service is shutting down in " + std::to_string(drainingSeconds_) + " s");
}

void RoomClient::OnOpRefused(const msg::OpRefused& m) {
  refusal_ = std::string(OpText(m.op)) + ": " + m.message;
  Log::Warning("room client: the server refused " + refusal_ + " - " + std::to_string(m.code));
  Fire([&](RoomCallbacks& c) { c.OnOperationRefused(OpText(m.op), m.code, m.message); });
}

// Takes one record of another player's object to its handler, or keeps it until there is one.
// Unknown views and our own objects are passed over, since our copy is the one that others follow.
void RoomClient::ApplyRecord(int view, uint32_t tick, uint32_t seq, std::span<const uint8_t> payload) {
  auto obj = objects_.find(view);
  if (obj == objects_.end() || obj->second.isMine) return;
  ViewState& v = views_[view];
  // Records can arrive late or twice. After 7, another 7 or a 6 is dropped; if 9 comes first, a
  // later 8 is dropped as well, because each record replaces the one before.
  if (seq <= v.seq) {
    impl_->transport.stats().CountRecordIn(false);
    return;
  }
  WireReader r = WireReader::Parse(payload.data(), payload.size(), WireReader::PayloadLimits());
  std::vector<NetValue> values;
  while (r.ok() && !r.AtEnd()) values.push_back(r.Value());
  if (!r.ok()) {
    Log::Warning("room client: record of view " + std::to_string(view) + " dropped: " + r.error());
    return;
  }
  // Moved on only after the payload decoded, so a malformed record does not count as the newest.
  v.seq = seq;
  impl_->transport.stats().CountRecordIn(true);
  if (!v.handler) {
    // No handler yet: only the newest record is kept, and SetStreamHandler delivers it.
    v.hasPending = true;
    v.pending = std::move(values);
    v.pendingTick = tick;
    v.pendingSeq = seq;
    return;
  }
  SerializationStream s = SerializationStream::ForReading(view, std::move(values), tick, seq);
  StreamHandler handler = v.handler;  // the handler may replace itself
  handler(s);
}

void RoomClient::FollowRoomClock(uint32_t tickMicros, uint32_t untilRelayMicros, double roundTrip) {
  // The wire carries microseconds and the clock works in seconds: 50000 becomes 0.05.
  roomClock_.Update(NowSeconds(), roundTrip, tickMicros / 1e6, untilRelayMicros / 1e6);
}

// Sends one record for each of our objects whose handler has something to write, packed into as
// few packets as the limits allow. Returns early on most frames, until the next send is due.
void RoomClient::SendStreams(double now) {
  double interval = 1.0 / std::max(1, sendRate_);
  // At the room's own rate the records go just before the room relays, so they all
  // leave in one packet per client instead of waiting up to a tick. The moment is asked
  // again every frame, so a clock corrected since the last send counts at once; half a
  // tick on at least, so a clock that moved later cannot send twice in one; and never
  // more than one interval after the last send, since a state held for one interval (a
  // switch's pulse) must reach a record.
  if (roomClock_.known() && std::abs(roomClock_.interval() - interval) < 1e-3) {
    // With an interval of 0.05 and the last send at 10.00, the moment falls no earlier than about
    // 10.025 and no later than 10.05.
    double due =
        std::min(roomClock_.NextSend(lastSend_ + interval / 2, RoomClock::kSendAheadSeconds), lastSend_ + interval);
    if (now < due) return;
  } else {
    if (now < nextSend_) return;
    // Adding to the planned time keeps the average rate when frames do not line up. After a stall
    // the second term wins, so missed sends are not made up in a burst: with 0.05, planned 10.00
    // and now 10.01 the next is 10.05, but at 10.50 it is 10.525.
    nextSend_ = std::max(nextSend_ + interval, now + interval * 0.5);
  }
  // Noted on both paths, so the timing stays right when the room clock becomes known or is lost.
  lastSend_ = now;
  // One number for the whole round: every record sent in it carries the same tick.
  ++tick_;
  WireWriter w(MsgType::Stream);
  size_t records = 0;
  // Sends the packet if it holds records and starts the next one, which needs the message kind at
  // its front again.
  auto flush = [&] {
    if (records == 0) return;
    impl_->transport.Send(w, false);
    impl_->transport.stats().CountRecordsOut(records);
    w = WireWriter(MsgType::Stream);
    records = 0;
  };
  for (auto& [view, v] : views_) {
    auto obj = objects_.find(view);
    if (!v.handler || obj == objects_.end() || !obj->second.isMine) continue;
    SerializationStream s = SerializationStream::ForWriting(view);
    v.handler(s);
    // A handler that writes nothing sends nothing and uses up no sequence number.
    if (s.Count() == 0) continue;
    WireWriter payload;
    for (const auto& value : s.values()) payload.Value(value);
    // The reader's ServerLimits and PayloadLimits are built from the same constants, so a larger
    // record would only be refused on arrival.
    if (payload.size() > NetLimits::kMaxRecordBytes || s.Count() > NetLimits::kMaxRecordValues) {
      Log::Error("room client: record of view " + std::to_string(view) + " over its size limit, not sent");
      continue;
    }
    WireWriter rec;
    // Encoded on its own first, because its size decides whether it still fits the current packet.
    // The sequence counts per view, which is what ApplyRecord compares.
    msg::StreamRecord{static_cast<uint32_t>(view), tick_, ++v.seq, {payload.data(), payload.size()}}.Write(rec);
    // The full packet leaves before this record is added. A record that is over the budget by
    // itself still goes out, alone in its packet.
    if (records == NetLimits::kMaxRecordsPerPacket || w.size() + rec.size() > NetLimits::kStreamPacketBudget) flush();
    w.Raw({rec.data(), rec.size()});
    ++records;
  }
  flush();
}

// The state does not change here; OnLobbyJoined does that when the server agrees.
bool RoomClient::JoinLobby() {
  if (!Request(state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby, "joining the lobby"))
    return false;
  return Send(msg::JoinLobby{});
}

bool RoomClient::LeaveLobby() {
  if (!Request(state_ == ClientState::InLobby, "leaving the lobby")) return false;
  return Send(msg::LeaveLobby{});
}

std::vector<RoomInfo> RoomClient::RoomList() const {
  std::vector<RoomInfo> out;
  for (const auto& [name, r] : roomList_) out.push_back(r);
  return out;
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (!Request(state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby, "creating a room"))
    return false;
  // Remembered so that OnJoinFailed can go back to it. Moving to Joining at once blocks a second
  // request until the first is answered.
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return Send(msg::CreateRoom{name, options});
}

// Moves a pending join to the node that hosts the room. The old link is closed without callbacks,
// and the join is sent again by OnWelcome once the new node accepts the connection.
void RoomClient::FollowRedirect(const std::string& room, const std::string& address, const std::string& reservation) {
  auto colon = address.rfind(':');
  int port = 0;
  // At most five digits after the last colon, which keeps stoi in range. "node1:7777" gives 7777;
  // "node1:123456" has six digits, leaves the port at 0 and is rejected below.
  if (colon != std::string::npos && colon + 1 < address.size() && address.size() - colon <= 6 &&
      std::all_of(address.begin() + static_cast<long>(colon) + 1, address.end(),
                  [](char c) { return c >= '0' && c <= '9'; }))
    port = std::stoi(address.substr(colon + 1));
  if (colon == std::string::npos || colon == 0 || port < 1 || port > 65535) {
    Log::Warning("room client: the server sent the join to \"" + address + "\", which is not HOST:PORT");
    // The old connection is still open at this point, so the client simply goes back to where the
    // join began.
    state_ = beforeJoin_;
    Fire([&](RoomCallbacks& c) { c.OnJoinRoomFailed(static_cast<int16_t>(NetError::RoomNotFound), "room not found"); });
    return;
  }
  // A random join had no password, and the stored one may stem from an earlier JoinRoom, so it is
  // left out.
  Redirected next{room, joinRandom_ ? std::string() : joinPassword_, joinRandom_, reservation};
  impl_->transport.Close();
  state_ = ClientState::Disconnected;
  roomList_.clear();
  bool rejoin = wantRejoin_;
  if (!Connect(address.substr(0, colon), static_cast<uint16_t>(port), appVersion_)) {
    Fire([&](RoomCallbacks& c) { c.OnDisconnected(DisconnectCause::ConnectFailed); });
    return;
  }
  wantRejoin_ = rejoin;
  // Set only once the attempt has begun. It tells OnWelcome to send the join and keeps
  // OnTransportDisconnected from trying other nodes, which do not host this room.
  redirected_ = std::move(next);
}

bool RoomClient::JoinRoom(const std::string& name, const std::string& password) {
  if (!Request(state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby, "joining a room"))
    return false;
  // Kept in case the server redirects the join, which then has to be sent again to another node.
  joinPassword_ = password;
  joinRandom_ = false;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return Send(msg::JoinRoom{name, password, {}});
}

bool RoomClient::JoinRandomRoom(const PropertyTable& expected) {
  if (!Request(state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby, "joining a random room"))
    return false;
  joinRandom_ = true;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return Send(msg::JoinRandom{expected});
}

bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (!Request(state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby, "joining a room"))
    return false;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return Send(msg::JoinOrCreate{name, options});
}

// Needs the name and the 16-byte token from the last RoomJoined; both outlast leaving the room and
// losing the connection.
bool RoomClient::RejoinRoom() {
  if (!Request((state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby) && !lastRoom_.empty() &&
                   rejoinToken_.size() == 16,
               "rejoining a room"))
    return false;
  beforeJoin_ = state_;
  state_ = ClientState::Joining;
  return Send(msg::RejoinRoom{lastRoom_, rejoinToken_});
}

bool RoomClient::LeaveRoom() {
  if (!Request(state_ == ClientState::InRoom, "leaving a room")) return false;
  // Stops the stream records at once, while the local copy stays until OnRoomLeft clears it.
  state_ = ClientState::Leaving;
  return Send(msg::LeaveRoom{});
}

// Only asks the server. The local properties change when its RoomProps message comes back.
bool RoomClient::SetRoomProperties(const PropertyTable& changes) {
  if (!Request(InRoom(), "setting room properties")) return false;
  return Send(msg::SetRoomProps{changes});
}

bool RoomClient::SetRoomFlags(bool visible, bool open) {
  if (!Request(InRoom(), "changing the room")) return false;
  return Send(msg::SetRoomFlags{visible, open});
}

void RoomClient::SetNickName(const std::string& nick) {
  // Cut at the limit, but never inside a character: the server takes only whole UTF-8.
  nick_ = std::string(Utf8PrefixBytes(nick, NetLimits::kMaxNick));
  // Without a connection the name is just stored; the next Hello carries it.
  if (!IsConnected()) return;
  Send(msg::SetNick{0, nick_});
}

// The pointer leads into the player list: it ends when the player is removed or the room is reset,
// so do not hold on to it.
const NetPlayer* RoomClient::Player(int actor) const {
  auto it = players_.find(actor);
  return it == players_.end() ? nullptr : &it->second;
}

NetPlayer* RoomClient::MutablePlayer(int actor) {
  auto it = players_.find(actor);
  return it == players_.end() ? nullptr : &it->second;
}

std::vector<NetPlayer> RoomClient::PlayerList() const {
  std::vector<NetPlayer> out;
  for (const auto& [actor, p] : players_)
    if (!p.isInactive) out.push_back(p);
  return out;
}

bool RoomClient::SetPlayerProperties(int actor, const PropertyTable& changes) {
  if (!Request(InRoom(), "setting player properties")) return false;
  return Send(msg::SetPlayerProps{actor, changes});
}

// Creates an object under an id chosen locally, without waiting for the server. Each actor has its
// own range, so two clients cannot pick the same id: if kViewsPerActor were 1000, actor 3 would
// use 3001 to 3999. Returns 0 on failure.
int RoomClient::Instantiate(const std::string& templateName, NetVec3 position, NetQuat rotation, uint8_t group,
                            std::vector<NetValue> data) {
  if (!Request(InRoom(), "instantiating")) return 0;
  int view = 0;
  // Tries each number of the range at least once, so it gives up only when all of them are taken.
  for (int tries = 0; tries < static_cast<int>(NetLimits::kViewsPerActor) && view == 0; ++tries) {
    int candidate = localActor_ * static_cast<int>(NetLimits::kViewsPerActor) + nextView_;
    // Runs from 1 to kViewsPerActor - 1 and back to 1, leaving out 0. Going round instead of
    // taking the lowest free number delays the reuse of an id just given up.
    nextView_ = nextView_ % (static_cast<int>(NetLimits::kViewsPerActor) - 1) + 1;
    if (!objects_.count(candidate)) view = candidate;
  }
  if (view == 0) return 0;
  NetObject o{view, localActor_, templateName, position, rotation, group, std::move(data), true};
  // Stored only if the message was sent, so no object remains that the server was not told about.
  // The data is read from o because the parameter was moved into it.
  if (!Send(msg::Instantiate{static_cast<uint32_t>(view), templateName, position, rotation, group, o.data})) return 0;
  objects_[view] = std::move(o);
  return view;
}

bool RoomClient::Destroy(int viewId) {
  if (!Request(InRoom(), "destroying")) return false;
  if (!Send(msg::Destroy{static_cast<uint32_t>(viewId)})) return false;
  // Only our own objects go at once; for others the server answers with a refusal.
  if (auto it = objects_.find(viewId); it != objects_.end() && it->second.isMine) {
    objects_.erase(it);
    views_.erase(viewId);
  }
  return true;
}

const NetObject* RoomClient::Object(int viewId) const {
  auto it = objects_.find(viewId);
  return it == objects_.end() ? nullptr : &it->second;
}

std::vector<NetObject> RoomClient::Objects() const {
  std::vector<NetObject> out;
  for (const auto& [view, o] : objects_) out.push_back(o);
  return out;
}

// May be called before the object arrives, as it creates the view's entry itself. A record that
// came in before the handler is delivered right away, inside this call.
void RoomClient::SetStreamHandler(int viewId, StreamHandler handler) {
  ViewState& v = views_[viewId];
  v.handler = std::move(handler);
  if (v.handler && v.hasPending) {
    // Cleared before the handler runs, so the record is not delivered again if the handler sets a
    // new one.
    v.hasPending = false;
    SerializationStream s = SerializationStream::ForReading(viewId, std::move(v.pending), v.pendingTick, v.pendingSeq);
    v.handler(s);
  }
}

void RoomClient::SetInterestGroups(const std::vector<uint8_t>& groups) {
  if (!Request(InRoom(), "setting interest groups")) return;
  Send(msg::SetInterest{groups});
}

// Out-of-range values are pulled in: 0 becomes 1 and 100 becomes 60.
void RoomClient::SetSendRate(int perSecond) { sendRate_ = std::clamp(perSecond, 1, 60); }

// A scene index from the service that is no city (a service of another version) is not
// followed: the room counts as one whose master has loaded nothing yet.
int RoomClient::CityOrNone(int scene) {
  // Negative values pass through without a warning, since they mean that no scene is loaded.
  if (scene < 0 || NetLimits::IsRoomScene(scene)) return scene;
  Log::Warning("room client: the room plays scene " + std::to_string(scene) + ", which is no city of the game");
  return -1;
}

bool RoomClient::LoadLevel(int sceneIndex) {
  if (!Request(InRoom(), "loading a scene for the room")) return false;
  if (!NetLimits::IsRoomScene(sceneIndex)) {
    Log::Warning("room client: scene " + std::to_string(sceneIndex) + " is not a city a room can play in");
    return false;
  }
  if (!Send(msg::LoadScene{sceneIndex})) return false;
  // The master knows its own choice at once; other clients learn it from SceneLoad.
  if (IsMasterClient()) room_.scene = sceneIndex;
  return true;
}

// Until a ping has been answered there is no measured value, so the transport's own estimate
// stands in.
int RoomClient::GetPing() const { return pingMs_ >= 0 ? pingMs_ : impl_->transport.RoundTripMs(); }
void RoomClient::SetTrafficStatsEnabled(bool on) { impl_->transport.stats().SetEnabled(on); }
void RoomClient::ResetTrafficStats() { impl_->transport.stats().Reset(); }
std::string RoomClient::TrafficStatsToText() const { return impl_->transport.stats().ToText(GetPing()); }

}  // namespace trelvona
