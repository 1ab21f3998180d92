#pragma once
// The room and chat connections of one running game as the online components reach
// them: room events handed to every listening component, the room's city loaded when
// the room asks for it, and the room's networked objects made into engine objects from
// their templates once that city is up.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/net/app_settings.h"
#include "platform/net/chat_client.h"
#include "platform/net/room_client.h"

namespace trelvona {

class Engine;
class GameObject;
class NetworkView;

// The chat client takes its listener once; the panel that holds the chat changes with
// the scenes, so the client talks to this relay and the relay to the current panel.
class ChatRelay : public ChatListener {
 public:
  ChatListener* target = nullptr;
  void DebugReturn(ChatDebugLevel l, const std::string& m) override {
    if (target) target->DebugReturn(l, m);
  }
  void OnConnected() override {
    if (target) target->OnConnected();
  }
  void OnDisconnected() override {
    if (target) target->OnDisconnected();
  }
  void OnChatStateChange(ChatState s) override {
    if (target) target->OnChatStateChange(s);
  }
  void OnGetMessages(const std::string& c, const std::vector<std::string>& s,
                     const std::vector<std::string>& m) override {
    if (target) target->OnGetMessages(c, s, m);
  }
  void OnPrivateMessage(const std::string& s, const std::string& m, const std::string& c) override {
    if (target) target->OnPrivateMessage(s, m, c);
  }
  void OnSubscribed(const std::vector<std::string>& c, const std::vector<bool>& r) override {
    if (target) target->OnSubscribed(c, r);
  }
  void OnUnsubscribed(const std::vector<std::string>& c) override {
    if (target) target->OnUnsubscribed(c);
  }
  void OnStatusUpdate(const std::string& u, int s, bool g, const std::string& m) override {
    if (target) target->OnStatusUpdate(u, s, g, m);
  }
  void OnUserSubscribed(const std::string& c, const std::string& u) override {
    if (target) target->OnUserSubscribed(c, u);
  }
  void OnUserUnsubscribed(const std::string& c, const std::string& u) override {
    if (target) target->OnUserUnsubscribed(c, u);
  }
};

class OnlineSession : public RoomCallbacks {
 public:
  // Where to connect; may start a service on first use. Empty when none can be had.
  using SettingsSource = std::function<std::optional<AppSettings>()>;

  // Gives `engine` its room client, chat client and this session as services, and pumps
  // them at the start of every frame. The engine owns all three.
  static OnlineSession& Install(Engine& engine, SettingsSource settings, unsigned seed = std::random_device{}());
  static OnlineSession* Of(Engine& engine) { return engine.Service<OnlineSession>(); }

  OnlineSession(Engine& engine, SettingsSource settings, unsigned seed);
  ~OnlineSession() override;

  RoomClient& room() { return room_; }
  ChatClient& chat() { return chat_; }
  ChatRelay& chatRelay() { return relay_; }
  std::optional<AppSettings> Settings();
  bool Connect();

  void AddListener(RoomCallbacks* listener);
  void RemoveListener(RoomCallbacks* listener);

  // The local player's properties stay with this client, as a player's do: published
  // now when in a room, and again on entering every room.
  void SetLocalPlayerProperties(const PropertyTable& props);
  const PropertyTable& localPlayerProperties() const { return localProps_; }

  // The master client tells the room; every client loads the city itself. Anything but
  // a city of this game's build list is refused.
  void LoadRoomScene(int sceneIndex);
  bool IsRoomCity(int sceneIndex) const;

  // The engine object made for a networked object, or null.
  GameObject* ObjectOf(int viewId) const;
  NetworkView* ViewOf(int viewId) const;
  // Makes what is missing and removes what the room no longer has; run every frame.
  void Materialise();

  // The room service went away under a player in a city; the menu's lobby takes it up
  // once (and clears it) when the menu starts.
  void MarkRoomLost() { roomLost_ = true; }
  bool TakeRoomLost() { return std::exchange(roomLost_, false); }

  // A whole number in [lo, hi), from this game's seeded generator.
  int Random(int lo, int hi);

  // RoomCallbacks: the session's own work first, then every listener.
  void OnConnectedToMaster() override;
  void OnDisconnected(DisconnectCause c) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnRoomListUpdate(const std::vector<RoomInfo>& l) override;
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnCreateRoomFailed(int16_t code, const std::string& m) override;
  void OnJoinRoomFailed(int16_t code, const std::string& m) override;
  void OnJoinRandomFailed(int16_t code, const std::string& m) override;
  void OnPlayerEnteredRoom(const NetPlayer& p) override;
  void OnPlayerLeftRoom(const NetPlayer& p) override;
  void OnMasterClientSwitched(const NetPlayer& p) override;
  void OnPlayerPropertiesUpdate(const NetPlayer& p, const PropertyTable& changed) override;
  void OnRoomPropertiesUpdate(const PropertyTable& changed) override;
  void OnObjectInstantiated(const NetObject& o) override;
  void OnObjectDestroyed(const NetObject& o) override;
  void OnLoadScene(int sceneIndex) override;
  void OnOperationRefused(const std::string& op, int16_t code, const std::string& m) override;

 private:
  template <class F>
  void Each(F&& f) {
    for (RoomCallbacks* l : std::vector<RoomCallbacks*>(listeners_))
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
  }
  bool RoomSceneIsUp() const;
  void Make(const NetObject& o);
  void LoadScene(int sceneIndex);

  Engine& engine_;
  SettingsSource settings_;
  ChatRelay relay_;
  RoomClient room_;
  ChatClient chat_;
  std::vector<RoomCallbacks*> listeners_;
  std::map<int, Ref<GameObject>> made_;
  std::set<int> unbuildable_;  // templates that failed once are not retried every frame
  Ref<GameObject> spawn_;
  std::mt19937 rng_;
  PropertyTable localProps_;
  int pendingScene_ = -1;  // asked for and not yet active
  bool roomLost_ = false;
};

}  // namespace trelvona
