/*
 * Joins the room and chat clients to the engine. Each frame services both clients and then runs
 * Materialise, which compares the room's object list with the engine objects made so far, removes
 * stale ones and makes missing ones while the room's scene is up. Room events arrive through the
 * callbacks and are passed to the registered listeners. pendingScene_ connects the two paths:
 * LoadScene sets it, Materialise clears it once that scene is active, and OnLoadScene reads it so
 * that a load under way is not started again.
 */
#include "game/multiplayer/online_session.h"

#include "game/core/scene_loader.h"
#include "game/garage/car_customization_control.h"
#include "game/multiplayer/network_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/net/protocol/protocol.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_network_sync.h"

namespace trelvona {

OnlineSession& OnlineSession::Install(Engine& engine, SettingsSource settings, unsigned seed) {
  auto* s = engine.Own(std::make_unique<OnlineSession>(engine, std::move(settings), seed));
  engine.SetService<OnlineSession>(s);
  engine.SetService<RoomClient>(&s->room_);
  engine.SetService<ChatClient>(&s->chat_);
  engine.AddFrameHook(FramePhase::BeginFrame, [s] {
    // Both clients are serviced before Materialise, so it works from the room state they leave
    // behind in this frame.
    s->room_.Service();
    s->chat_.Service();
    s->Materialise();
  });
  return *s;
}

OnlineSession::OnlineSession(Engine& engine, SettingsSource settings, unsigned seed)
    : engine_(engine), settings_(std::move(settings)), room_(this), chat_(&relay_), rng_(seed) {}

OnlineSession::~OnlineSession() {
  // Members are destroyed after this body, and listeners_ goes before room_. Cutting both links
  // now keeps a late callback from reaching a session or a chat panel that is already gone.
  room_.SetCallbacks(nullptr);
  relay_.target = nullptr;
}

std::optional<AppSettings> OnlineSession::Settings() { return settings_ ? settings_() : std::nullopt; }

bool OnlineSession::Connect() {
  auto s = Settings();
  if (!s) {
    Log::Debug("no room service to connect to");
    return false;
  }
  return room_.ConnectUsingSettings(*s);
}

void OnlineSession::AddListener(RoomCallbacks* listener) {
  // A listener added twice is stored once, so it hears each event once.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void OnlineSession::RemoveListener(RoomCallbacks* listener) { std::erase(listeners_, listener); }

int OnlineSession::Random(int lo, int hi) {
  if (hi <= lo) return lo;
  // The distribution includes both ends, hence hi - 1: Random(0, 3) gives 0, 1 or 2, while an
  // empty range such as Random(5, 5) has already returned lo.
  return std::uniform_int_distribution<int>(lo, hi - 1)(rng_);
}

void OnlineSession::SetLocalPlayerProperties(const PropertyTable& props) {
  localProps_.Merge(props);
  // Only the passed entries go out here; the merged table is kept whole for OnJoinedRoom.
  if (room_.InRoom()) room_.SetLocalPlayerProperties(props);
}

// ---- scenes ---------------------------------------------------------------------

bool OnlineSession::IsRoomCity(int sceneIndex) const {
  return NetLimits::IsRoomScene(sceneIndex) && engine_.FindBuildEntry(sceneIndex) != nullptr;
}

void OnlineSession::LoadRoomScene(int sceneIndex) {
  if (!IsRoomCity(sceneIndex)) {
    Log::Warning("a room cannot play scene " + std::to_string(sceneIndex) + ": it is not a city of this game");
    return;
  }
  if (room_.IsMasterClient()) room_.LoadLevel(sceneIndex);
  LoadScene(sceneIndex);
}

void OnlineSession::LoadScene(int sceneIndex) {
  // Recorded before the load starts, so that a room event for the same scene is recognised while
  // it is still loading.
  pendingScene_ = sceneIndex;
  if (SceneLoader* loader = SceneLoader::Instance(engine_))
    loader->ChangeScene(sceneIndex);
  else
    engine_.LoadSceneAsync(sceneIndex);
}

// ---- networked objects ------------------------------------------------------------

bool OnlineSession::RoomSceneIsUp() const {
  const NetRoom* room = room_.CurrentRoom();
  const Scene* scene = engine_.activeScene();
  // If the room plays scene 3, this holds only when scene 3 is active and no load is running. A
  // negative room scene never counts as up.
  return room && scene && !engine_.loading() && room->scene >= 0 && scene->buildIndex() == room->scene;
}

GameObject* OnlineSession::ObjectOf(int viewId) const {
  auto it = made_.find(viewId);
  // An entry whose object is gone or being destroyed reads as null, even before Materialise has
  // erased it.
  return it != made_.end() && it->second && !it->second->destroying() ? it->second.get() : nullptr;
}

NetworkView* OnlineSession::ViewOf(int viewId) const { return NetworkView::Of(ObjectOf(viewId)); }

void OnlineSession::Materialise() {
  if (const Scene* active = engine_.activeScene();
      active && active->buildIndex() == pendingScene_ && !engine_.loading())
    pendingScene_ = -1;
  bool up = RoomSceneIsUp();
  // While the city is not up the list stays empty, so the loop below drops every made object.
  std::vector<NetObject> objects = up ? room_.Objects() : std::vector<NetObject>{};
  auto inRoom = [&](int view) {
    return std::any_of(objects.begin(), objects.end(), [view](const NetObject& o) { return o.viewId == view; });
  };
  // A scene change takes the made objects with it; they are made again in the next city.
  for (auto it = made_.begin(); it != made_.end();) {
    GameObject* o = ObjectOf(it->first);
    if (o && inRoom(it->first)) {
      ++it;
      continue;
    }
    if (o) engine_.Destroy(o);
    // An entry also goes when its object died while the room still lists the view; the last loop
    // then makes it again.
    it = made_.erase(it);
  }
  if (!up) {
    // Templates that failed get a new try the next time a room's city is up.
    unbuildable_.clear();
    return;
  }
  for (const NetObject& o : objects)
    if (!made_.count(o.viewId) && !unbuildable_.count(o.viewId)) Make(o);
}

void OnlineSession::Make(const NetObject& o) {
  // Built under an inactive holder, so the view is in place before any of the object's
  // components wakes up and asks who owns it.
  if (!spawn_ || spawn_->destroying() || spawn_->scene() != engine_.activeScene()) {
    spawn_ = engine_.CreateObject("NetworkSpawn");
    spawn_->SetActive(false);
  }
  Vector3 pos{o.position.x, o.position.y, o.position.z};
  Quaternion rot{o.rotation.x, o.rotation.y, o.rotation.z, o.rotation.w};
  GameObject* obj = engine_.Instantiate(o.templateName, pos, rot, spawn_);
  if (!obj) {
    unbuildable_.insert(o.viewId);
    return;
  }
  NetworkView* view = obj->GetComponent<NetworkView>();
  // A template may come without a view, but the code below and the stream handler need one.
  if (!view) view = obj->AddComponent<NetworkView>();
  view->viewId = o.viewId;
  view->ownerActor = o.ownerActor;
  view->isMine = o.isMine;
  // The vehicle's sync keeps its own ownership flag, which has to agree with the view's.
  if (auto* sync = obj->GetComponent<VehicleNetworkSync>()) sync->isMine = o.isMine;
  // A car dresses itself in what its owner published when it starts.
  if (auto* look = obj->GetComponent<CarCustomizationControl>())
    look->ownerProperties = [view] {
      // The owner is looked up when the car asks, so it gets the properties as they stand then, or
      // an empty table if the owner is not known.
      const NetPlayer* owner = view->Owner();
      return owner ? owner->customProperties : PropertyTable{};
    };
  if (auto* car = obj->GetComponent<VehicleController>(); car && !o.isMine) {
    // Only other players' cars are changed here; the local player's car keeps its template's
    // settings.
    car->externalController = true;
    car->canControl = false;
    car->playerVehicle = false;
  }
  made_[o.viewId] = obj;
  // Leaving the inactive holder lets the components wake, so the view, the flags and the made_
  // entry must all be in place by now.
  obj->SetParent(nullptr);
  int id = o.viewId;
  // The handler keeps the id and not the view: once the object is destroyed the lookup gives null
  // and the tick is skipped, where a stored pointer would dangle.
  room_.SetStreamHandler(id, [this, id](SerializationStream& s) {
    if (NetworkView* v = ViewOf(id)) v->Serialize(s);
  });
}

// ---- events -------------------------------------------------------------------------

void OnlineSession::OnConnectedToMaster() {
  Each([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}
void OnlineSession::OnDisconnected(DisconnectCause cause) {
  Each([&](RoomCallbacks& c) { c.OnDisconnected(cause); });
}
void OnlineSession::OnJoinedLobby() {
  Each([](RoomCallbacks& c) { c.OnJoinedLobby(); });
}
void OnlineSession::OnLeftLobby() {
  Each([](RoomCallbacks& c) { c.OnLeftLobby(); });
}
void OnlineSession::OnRoomListUpdate(const std::vector<RoomInfo>& l) {
  Each([&](RoomCallbacks& c) { c.OnRoomListUpdate(l); });
}
void OnlineSession::OnCreatedRoom() {
  Each([](RoomCallbacks& c) { c.OnCreatedRoom(); });
}
void OnlineSession::OnJoinedRoom() {
  // Sent before the listeners run, and covers everything set while outside a room.
  if (!localProps_.empty()) room_.SetLocalPlayerProperties(localProps_);
  Each([](RoomCallbacks& c) { c.OnJoinedRoom(); });
}
void OnlineSession::OnLeftRoom() {
  Each([](RoomCallbacks& c) { c.OnLeftRoom(); });
}
void OnlineSession::OnCreateRoomFailed(int16_t code, const std::string& m) {
  Each([&](RoomCallbacks& c) { c.OnCreateRoomFailed(code, m); });
}
void OnlineSession::OnJoinRoomFailed(int16_t code, const std::string& m) {
  Each([&](RoomCallbacks& c) { c.OnJoinRoomFailed(code, m); });
}
void OnlineSession::OnJoinRandomFailed(int16_t code, const std::string& m) {
  Each([&](RoomCallbacks& c) { c.OnJoinRandomFailed(code, m); });
}
void OnlineSession::OnPlayerEnteredRoom(const NetPlayer& p) {
  Each([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(p); });
}
void OnlineSession::OnPlayerLeftRoom(const NetPlayer& p) {
  Each([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(p); });
}
void OnlineSession::OnMasterClientSwitched(const NetPlayer& p) {
  Each([&](RoomCallbacks& c) { c.OnMasterClientSwitched(p); });
}
void OnlineSession::OnPlayerPropertiesUpdate(const NetPlayer& p, const PropertyTable& changed) {
  Each([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(p, changed); });
}
void OnlineSession::OnRoomPropertiesUpdate(const PropertyTable& changed) {
  Each([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changed); });
}
void OnlineSession::OnObjectInstantiated(const NetObject& o) {
  Each([&](RoomCallbacks& c) { c.OnObjectInstantiated(o); });
}
void OnlineSession::OnObjectDestroyed(const NetObject& o) {
  Each([&](RoomCallbacks& c) { c.OnObjectDestroyed(o); });
}
void OnlineSession::OnLoadScene(int sceneIndex) {
  // Returning here also keeps the event from the listeners, so they hear only of cities this game
  // can load.
  if (!IsRoomCity(sceneIndex)) {
    Log::Warning("the room plays scene " + std::to_string(sceneIndex) + ", which this game does not have");
    return;
  }
  // With a load of scene 2 under way pendingScene_ is 2, so an event for 2 starts nothing, while
  // one for another city does. The listeners are told in both cases.
  const Scene* scene = engine_.activeScene();
  // The master's own load comes back from the room as well; one load is enough.
  if ((!scene || scene->buildIndex() != sceneIndex) && pendingScene_ != sceneIndex) LoadScene(sceneIndex);
  Each([&](RoomCallbacks& c) { c.OnLoadScene(sceneIndex); });
}
void OnlineSession::OnOperationRefused(const std::string& op, int16_t code, const std::string& m) {
  Log::Debug("room service refused " + op + ": " + m + " - " + std::to_string(code));
  Each([&](RoomCallbacks& c) { c.OnOperationRefused(op, code, m); });
}

}  // namespace trelvona
