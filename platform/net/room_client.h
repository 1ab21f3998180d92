#pragma once
// The game's connection to the room service: lobby, rooms, players and their
// properties, networked objects with per-tick streams, room-wide scene loads, ping and
// traffic statistics. Pump it once per frame with Service(); every callback fires
// inside that call, on the caller's thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/app_settings.h"
#include "platform/net/client_state.h"
#include "platform/net/net_object.h"
#include "platform/net/net_player.h"
#include "platform/net/net_room.h"
#include "platform/net/protocol/room_messages.h"
#include "platform/net/room_callbacks.h"
#include "platform/net/room_clock.h"
#include "platform/net/room_info.h"
#include "platform/net/room_options.h"
#include "platform/net/serialization_stream.h"

namespace trelvona {

class RoomClient {
 public:
  explicit RoomClient(RoomCallbacks* callbacks = nullptr);
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;
  void SetCallbacks(RoomCallbacks* callbacks);

  // Connection. Each returns false (and logs why) when the request cannot be sent.
  bool ConnectUsingSettings(const AppSettings& settings);
  bool ConnectToAddress(const std::string& host, uint16_t port, const std::string& appVersion);
  // "HOST:PORT", or several separated by commas, as typed on a command line.
  bool ConnectToAddress(const std::string& hostAndPort, const std::string& appVersion);
  // Nodes of one service: the first that can be reached in time takes the connection.
  bool ConnectToNodes(const std::vector<ServerAddress>& nodes, const std::string& appVersion);
  // Connects again to the last address (then the nodes first given); only while disconnected.
  bool Reconnect();
  // Reconnects and takes back the seat in the room that was left, within the server's grace time.
  bool ReconnectAndRejoin();
  void Disconnect();
  void Service();

  ClientState State() const { return state_; }
  bool IsConnected() const { return state_ != ClientState::Disconnected && state_ != ClientState::Connecting; }
  bool InLobby() const { return state_ == ClientState::InLobby; }
  bool InRoom() const { return state_ == ClientState::InRoom; }

  // Lobby.
  bool JoinLobby();
  bool LeaveLobby();
  // Every listed room, kept up to date by the lobby's updates.
  std::vector<RoomInfo> RoomList() const;

  // Rooms.
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRoom(const std::string& name, const std::string& password = "");
  bool JoinRandomRoom(const PropertyTable& expected = {});
  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
  bool RejoinRoom();
  bool LeaveRoom();
  const NetRoom* CurrentRoom() const { return InRoom() ? &room_ : nullptr; }
  bool SetRoomProperties(const PropertyTable& changes);  // master client only
  bool SetRoomFlags(bool visible, bool open);            // master client only

  // Players.
  void SetNickName(const std::string& nick);
  const std::string& NickName() const { return nick_; }
  int LocalActor() const { return localActor_; }
  bool IsMasterClient() const { return InRoom() && room_.masterActor == localActor_; }
  const NetPlayer* LocalPlayer() const { return Player(localActor_); }
  const NetPlayer* Player(int actor) const;
  // Active players in actor order.
  std::vector<NetPlayer> PlayerList() const;
  bool SetLocalPlayerProperties(const PropertyTable& changes) { return SetPlayerProperties(localActor_, changes); }
  // The server accepts this only for the local player.
  bool SetPlayerProperties(int actor, const PropertyTable& changes);

  // Networked objects. Instantiate returns the new view id, 0 when not in a room.
  int Instantiate(const std::string& templateName, NetVec3 position, NetQuat rotation, uint8_t group = 0,
                  std::vector<NetValue> data = {});
  bool Destroy(int viewId);  // the server accepts this only from the owner
  const NetObject* Object(int viewId) const;
  std::vector<NetObject> Objects() const;
  // Called every tick: with a writing stream on the owner, with each newer record on copies.
  using StreamHandler = std::function<void(SerializationStream&)>;
  void SetStreamHandler(int viewId, StreamHandler handler);
  void SetInterestGroups(const std::vector<uint8_t>& groups);
  void SetSendRate(int perSecond);
  // How long a connect may take before it ends in ConnectFailed.
  void SetConnectTimeout(double seconds) { connectTimeout_ = seconds; }

  // Scenes: when sync is on, OnLoadScene fires for the master's loads and on joining a
  // room whose master already loaded one.
  void SetAutomaticallySyncScene(bool on) { syncScene_ = on; }
  bool LoadLevel(int sceneIndex);  // master client only, a city (NetLimits::IsRoomScene)

  // Diagnostics.
  int GetPing() const;
  void SetTrafficStatsEnabled(bool on);
  void ResetTrafficStats();
  std::string TrafficStatsToText() const;
  const std::string& LastRefusal() const { return refusal_; }
  // What the chat connection shows to speak for this player; empty before the first join.
  const std::vector<uint8_t>& ChatToken() const { return chatToken_; }
  // The node the room connection is on (after a redirect, the room's own), which is
  // where the room's chat channel lives.
  const std::string& ServerHost() const { return host_; }
  uint16_t ServerPort() const { return port_; }
  // Seconds the service gave when it said it is shutting down; -1 while it is not.
  int ServerDrainingSeconds() const { return drainingSeconds_; }

 private:
  struct Impl;
  struct ViewState {
    StreamHandler handler;
    uint32_t seq = 0;  // last written (owner) or last applied (copy)
    bool hasPending = false;
    uint32_t pendingTick = 0, pendingSeq = 0;
    std::vector<NetValue> pending;  // newest record that arrived before a handler was set
  };

  bool Connect(const std::string& host, uint16_t port, const std::string& appVersion);
  bool Request(bool allowed, const char* what);
  static int CityOrNone(int scene);
  void Handle(const std::vector<uint8_t>& bytes);
  // Reads one message of kind M and hands it to its handler, or drops it with the reason.
  template <typename M>
  void Receive(WireReader& in, void (RoomClient::*handler)(const M&));
  template <typename M>
  bool Send(const M& m);
  void OnWelcome(const msg::Welcome& m);
  void OnRefused(const msg::Refused& m);
  void OnLobbyJoined(const msg::LobbyJoined& m);
  void OnLobbyLeft(const msg::LobbyLeft& m);
  void OnRoomList(const msg::RoomList& m);
  void OnRoomJoined(const msg::RoomJoined& m);
  void OnSnapshotEnd(const msg::SnapshotEnd& m);
  void OnJoinFailed(const msg::JoinFailed& m);
  void OnRoomLeft(const msg::RoomLeft& m);
  void OnPlayerJoined(const msg::PlayerJoined& m);
  void OnPlayerLeft(const msg::PlayerLeft& m);
  void OnMasterChanged(const msg::MasterChanged& m);
  void OnPlayerProps(const msg::PlayerProps& m);
  void OnNickChanged(const msg::NickChanged& m);
  void OnRoomProps(const msg::RoomProps& m);
  void OnRoomFlags(const msg::RoomFlags& m);
  void OnObjectCreated(const msg::ObjectCreated& m);
  void OnObjectDestroyed(const msg::ObjectDestroyed& m);
  void OnStreamBatch(const msg::StreamBatch& m);
  void OnLateStreamBatch(const msg::LateStreamBatch& m);
  void OnSceneLoad(const msg::SceneLoad& m);
  void OnPong(const msg::Pong& m);
  void OnRedirect(const msg::Redirect& m);
  void OnServerDraining(const msg::ServerDraining& m);
  void OnOpRefused(const msg::OpRefused& m);
  void ApplyRecords(const std::vector<msg::StreamRecord>& records);
  void OnTransportDisconnected();
  void ResetRoom();
  void ApplyRecord(int view, uint32_t tick, uint32_t seq, std::span<const uint8_t> payload);
  void SendStreams(double now);
  void FollowRoomClock(uint32_t tickMicros, uint32_t untilRelayMicros, double roundTrip);
  NetPlayer* MutablePlayer(int actor);
  template <typename F>
  void Fire(F&& f) {
    if (callbacks_) f(*callbacks_);
  }

  std::unique_ptr<Impl> impl_;
  RoomCallbacks* callbacks_;
  ClientState state_ = ClientState::Disconnected;
  ClientState beforeJoin_ = ClientState::ConnectedToMaster;
  std::string host_, appVersion_, nick_, refusal_;
  uint16_t port_ = 0;
  int sendRate_ = 10;
  bool syncScene_ = true;
  bool wantRejoin_ = false;
  // A join another node's room was redirected to, made again once connected there.
  struct Redirected {
    std::string room, password;
    bool random = false;      // a join-random the node answered with a room of another
    std::string reservation;  // the seat held there for this join
  };
  bool joinRandom_ = false;        // the join under way is a join-random
  bool redirectedRandom_ = false;  // and was redirected: its failure is a join-random's
  std::optional<Redirected> redirected_;
  // The nodes of the last connect, and the next one to try when a connect fails.
  std::vector<ServerAddress> nodes_;
  size_t nextNode_ = 0;
  bool TryNextNode(const std::string& appVersion);
  void FollowRedirect(const std::string& room, const std::string& address, const std::string& reservation);
  std::string joinPassword_;  // of the join under way, for a redirect
  DisconnectCause pendingCause_ = DisconnectCause::None;
  bool refusedByServer_ = false;

  std::map<std::string, RoomInfo> roomList_;
  NetRoom room_;
  int localActor_ = 0;
  std::vector<uint8_t> rejoinToken_;
  std::vector<uint8_t> chatToken_;
  int drainingSeconds_ = -1;
  std::string lastRoom_;
  std::map<int, NetPlayer> players_;
  std::map<int, NetObject> objects_;
  std::map<int, ViewState> views_;
  bool createdPending_ = false;
  int nextView_ = 1;
  uint32_t tick_ = 0;
  double nextSend_ = 0, lastSend_ = 0, nextPing_ = 0;
  int pingsSent_ = 0;  // on this connection
  RoomClock roomClock_;
  int pingMs_ = -1;
  double connectTimeout_ = 5.0, connectDeadline_ = 0;
};

}  // namespace trelvona
