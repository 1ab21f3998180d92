/*
 * Runs the online lobby: logging in, listing rooms, creating and joining them, and coming back
 * after a lost room. Buttons send requests to the OnlineSession, and the outcome arrives later
 * through the On... events, which this object receives between OnEnable and OnDisable. The same
 * component also runs in the city scenes, so code that touches menu panels asks InMenu first.
 * currentMap carries the chosen city from the request to OnJoinedRoom, and reconnecting_ marks the
 * time between a lost room and the next lobby.
 */
#include "game/multiplayer/server_manager.h"

#include <algorithm>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/multiplayer/fading_banner.h"
#include "game/multiplayer/online_session.h"
#include "game/multiplayer/room_list_entry.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {

namespace {
// Build indices of the scenes; they are compared with buildIndex() and passed to scene loads, so
// they have to follow the build's scene order.
constexpr int kMenuScene = 0, kDayCity = 1, kNightCity = 2;
constexpr const char* kPasswordKey = "password";
// Room property written on creation and read back for the room list; true means the night city.
constexpr const char* kMapKey = "map";

void Show(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

// A room list line holds its counts in bytes; a count beyond one is shown as the most
// a byte holds rather than wrapped around.
uint8_t PlayerCountByte(int count) { return static_cast<uint8_t>(std::clamp(count, 0, 255)); }
}  // namespace

void ServerManager::Describe(Fields& f) {
  f.field("multiplayerMenu", multiplayerMenu);
  f.field("loginPanel", loginPanel);
  f.field("checkInternet", checkInternet);
  f.field("loadingPanel", loadingPanel);
  f.field("createRoomPanel", createRoomPanel);
  f.field("roomListPanel", roomListPanel);
  f.field("passwordPanel", passwordPanel);
  f.field("topPanel", topPanel);
  f.field("roomNameInput", roomNameInput);
  f.field("roomNameText", roomNameText);
  f.field("passwordInput", passwordInput);
  f.field("dayText", dayText);
  f.field("nightText", nightText);
  f.field("roomListContent", roomListContent);
  f.field("roomListLineTemplate", roomListLineTemplate);
  f.field("logText", logText);
  f.field("failedText", failedText);
  f.field("failedBg", failedBg);
  f.field("check", check);
  f.field("currentMap", currentMap);
  f.field("onlineButton", onlineButton);
  f.property("roomCount", [this] { return Value::Number(static_cast<double>(RoomCacheList.size())); });
  f.op("OnLoginButtonClicked", &ServerManager::OnLoginButtonClicked);
  f.op("SelectMap", &ServerManager::SelectMap);
  f.op("OnCreateRoomButtonClicked", &ServerManager::OnCreateRoomButtonClicked);
  f.op("OnBackButtonClicked", &ServerManager::OnBackButtonClicked);
  f.op("JoinRandomRoom", &ServerManager::JoinRandomRoom);
  f.op("OnStartGameButtonClicked", &ServerManager::OnStartGameButtonClicked);
  f.op("Disconnect", &ServerManager::Disconnect);
  f.op("YenidenBaglan", &ServerManager::YenidenBaglan);
  f.op("PingGetir", &ServerManager::PingGetir);
  f.op("istatistikAl", &ServerManager::istatistikAl);
  f.op("istatistikSifirla", &ServerManager::istatistikSifirla);
}

OnlineSession* ServerManager::session() const { return OnlineSession::Of(engine()); }

// No active scene counts as not being in the menu.
bool ServerManager::InMenu() const {
  const Scene* s = engine().activeScene();
  return s && s->buildIndex() == kMenuScene;
}

void ServerManager::Awake() {
  // The object that woke last takes the slot, even if an earlier one still exists.
  engine().Instance<ServerManager>() = this;
  OnlineSession* s = session();
  if (!s) return;
  s->room().SetAutomaticallySyncScene(true);
  RoomCacheList.clear();
  roomListElements.clear();
  // Every visit of the menu starts disconnected; the city's copy of the lobby lives
  // inside the room it was loaded for and must not leave it.
  const Scene* own = gameObject()->scene();
  if (own && own->buildIndex() == kMenuScene) s->room().Disconnect();
  // The texts set in the scene are saved before anything replaces them: ShowFailure and
  // Reconnected put them back after a lost-room message. Start may already replace them, so this
  // has to happen in Awake.
  if (failedText) failedMessage_ = failedText->text;
  if (auto* t = checkInternet ? checkInternet->GetComponent<Text>() : nullptr) connectingText_ = t->text;
}

void ServerManager::Start() {
  OnlineSession* s = session();
  // InMenu is tested first, so a copy in a city never takes the lost-room mark meant for the menu.
  if (InMenu() && s && s->TakeRoomLost()) ReturnToLobbyAfterLostRoom();
}

void ServerManager::OnEnable() {
  if (OnlineSession* s = session()) s->AddListener(this);
}

void ServerManager::OnDisable() {
  if (OnlineSession* s = session()) s->RemoveListener(this);
}

void ServerManager::OnDestroy() {
  if (OnlineSession* s = session()) s->RemoveListener(this);
  // A newer instance may already hold the slot, and clearing it then would leave the lobby without
  // one.
  if (Instance(engine()) == this) engine().Instance<ServerManager>() = nullptr;
}

void ServerManager::Log(const std::string& text) {
  if (logText) logText->text = text;
  trelvona::Log::Debug(text);
}

std::string ServerManager::NickRoomName() const {
  OnlineSession* s = session();
  return (s ? s->room().NickName() : std::string()) + "'s Room";
}

// ---- buttons ---------------------------------------------------------------------

void ServerManager::OnLoginButtonClicked() {
  OnlineSession* s = session();
  if (!s) return;
  if (s->room().InLobby()) {
    Show(checkInternet, false);
    Show(loginPanel, true);
  } else {
    Show(checkInternet, true);
  }
  // The nick has to be set before NickRoomName reads it back for the default room title.
  s->room().SetNickName(SecurePrefs(*this).GetString(std::string(keys::kPlayerName), ""));
  if (roomNameText) roomNameText->text = NickRoomName();
  s->Connect();
  SelectMap();
  SecurePrefs(*this).SetString(std::string(keys::kGameMode), std::string(keys::kGameModeMultiplayer));
}

// Flips the choice, with check true for night. Both labels are set from the new value, so only the
// one for the chosen city is active.
void ServerManager::SelectMap() {
  if (!InMenu()) return;
  check = !check;
  if (nightText) nightText->gameObject()->SetActive(check);
  if (dayText) dayText->gameObject()->SetActive(!check);
}

void ServerManager::OnCreateRoomButtonClicked() {
  OnlineSession* s = session();
  if (s && s->room().IsConnected()) {
    std::string name = roomNameInput ? roomNameInput->text() : "";
    // With the nick "Ada" and nothing typed, the room is called "Ada's Room".
    if (name.empty()) name = NickRoomName();
    RoomOptions options;
    options.maxPlayers = kMaxPlayers;
    // The password goes to the service alone, which keeps it hashed; rooms only
    // publish that they are locked.
    options.password = passwordInput ? passwordInput->text() : "";
    options.customRoomProperties.Set(kMapKey, check);
    // The map is also published to the lobby, since RebuildView reads it there to mark a room as
    // day or night.
    options.customRoomPropertiesForLobby = {kMapKey};
    s->room().CreateRoom(name, options);
  } else {
    ShowFailure(false);
  }
  // Kept for OnJoinedRoom, which loads the city once the room has been entered.
  currentMap = check;
}

void ServerManager::OnBackButtonClicked() {
  OnlineSession* s = session();
  if (s && s->room().InLobby()) s->room().LeaveLobby();
}

void ServerManager::JoinRandomRoom() {
  OnlineSession* s = session();
  if (!s || !s->room().IsConnected()) return;
  // The lobby is left before the join request goes out, as in JoinRoom.
  if (s->room().InLobby()) s->room().LeaveLobby();
  s->room().JoinRandomRoom();
}

void ServerManager::OnStartGameButtonClicked() {
  if (OnlineSession* s = session()) s->LoadRoomScene(kNightCity);
  SecurePrefs(*this).SetString(std::string(keys::kGameMode), std::string(keys::kGameModeMultiplayer));
}

void ServerManager::Disconnect() {
  if (OnlineSession* s = session()) s->room().Disconnect();
  const Scene* scene = engine().activeScene();
  if (scene && scene->buildIndex() == kDayCity) {
    Show(loadingPanel, false);
    Show(topPanel, true);
  }
}

void ServerManager::YenidenBaglan() {
  if (OnlineSession* s = session()) s->room().Reconnect();
}

void ServerManager::PingGetir() {
  if (OnlineSession* s = session()) Log(std::to_string(s->room().GetPing()));
}

void ServerManager::istatistikAl() {
  OnlineSession* s = session();
  if (!s) return;
  s->room().SetTrafficStatsEnabled(true);
  trelvona::Log::Debug(s->room().TrafficStatsToText());
}

void ServerManager::istatistikSifirla() {
  if (OnlineSession* s = session()) s->room().ResetTrafficStats();
}

// The map comes from the list line, so that this client loads the right city if it has to pick one
// in OnJoinedRoom.
void ServerManager::JoinRoom(const std::string& roomName, const std::string& password, bool map) {
  OnlineSession* s = session();
  if (!s) return;
  currentMap = map;
  if (s->room().InLobby()) s->room().LeaveLobby();
  s->room().JoinRoom(roomName, password);
}

// ---- room list -------------------------------------------------------------------

void ServerManager::OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {
  if (!InMenu()) return;
  UpdateCache(rooms);
  RebuildView();
}

// An update lists changes only, so rooms it doesn't name stay cached. With A and B cached, an
// update that removes A and adds C leaves B and C.
void ServerManager::UpdateCache(const std::vector<RoomInfo>& rooms) {
  for (const RoomInfo& r : rooms) {
    if (!r.removedFromList)
      RoomCacheList[r.name] = r;
    else
      RoomCacheList.erase(r.name);
  }
}

// The lines are all destroyed and made again from the cache, so no line outlives its room and
// Initialize runs on a fresh object each time.
void ServerManager::RebuildView() {
  for (auto& [name, line] : roomListElements) {
    if (!line) continue;
    // Out of the list at once, so the new lines are the only children from now on.
    line->SetActive(false);
    line->SetParent(nullptr);
    engine().Destroy(line);
  }
  roomListElements.clear();
  // Tested after the old lines are gone, so without a template or a parent the list ends up empty
  // rather than stale.
  if (roomListLineTemplate.empty() || !roomListContent) return;
  for (const auto& [name, room] : RoomCacheList) {
    GameObject* line = engine().Instantiate(roomListLineTemplate, Vector3{}, Quaternion::Identity(), roomListContent);
    if (!line) return;
    line->transform().set_localScale(Vector3::One());
    bool map = room.customProperties.Get(kMapKey).AsBool();
    // Whether the room is full is decided on the real counts, not on the bytes shown: 300 of 400
    // players would display as "255 / 255" but still be open.
    if (auto* entry = line->GetComponent<RoomListEntry>())
      entry->Initialize(name, PlayerCountByte(room.playerCount), PlayerCountByte(room.maxPlayers),
                        room.playerCount >= room.maxPlayers, room.isLocked, map);
    roomListElements[name] = line;
  }
}

// ---- banner ----------------------------------------------------------------------

void ServerManager::ShowFailure(bool whiteBackground, const std::string& message) {
  // An empty message puts the scene's own text back, which an earlier call may have replaced with
  // the lost-room one.
  if (failedText) failedText->text = message.empty() ? failedMessage_ : message;
  StartCoroutine(FadeBanner(failedText, failedBg, whiteBackground ? Color{1, 1, 1, 0} : Color{0, 0, 0, 0}));
}

// ---- service events ----------------------------------------------------------------

void ServerManager::OnConnectedToMaster() {
  Log("Server'e Bağlanıldı.");
  // The lobby is joined from here in any scene; only hiding the loading panel is limited to the
  // menu.
  if (OnlineSession* s = session()) s->room().JoinLobby();
  if (InMenu()) Show(loadingPanel, false);
}

void ServerManager::OnJoinedLobby() {
  Log("Lobiye bağlanıldı.");
  if (!InMenu()) return;
  // Ends the retry state first, so a later disconnect shows the failure banner again instead of
  // retrying silently.
  if (reconnecting_) Reconnected();
  Show(checkInternet, false);
  Show(loginPanel, true);
  Show(loadingPanel, false);
}

void ServerManager::OnLeftLobby() {
  Log("Lobiden Çıkıldı.");
  if (InMenu()) Show(loadingPanel, false);
}

void ServerManager::OnLeftRoom() {
  Log("Odadan Çıkıldı.");
  if (InMenu()) Show(loadingPanel, false);
}

// Runs for created, chosen and random rooms alike. The panels and the city load belong to the menu
// only; the game mode and room name are stored in any scene.
void ServerManager::OnJoinedRoom() {
  Log("Odaya Girildi.");
  OnlineSession* s = session();
  if (InMenu()) {
    Show(loadingPanel, true);
    for (GameObject* p : {createRoomPanel, roomListPanel, passwordPanel, topPanel}) Show(p, false);
    // A client joining a room whose master already plays a city follows it there
    // through the scene sync; the master (or the first in) picks the city.
    const NetRoom* room = s ? s->room().CurrentRoom() : nullptr;
    // A negative scene means no city has been loaded for the room yet. A guest entering a room
    // whose scene is 1 loads nothing here, while a master with currentMap true loads scene 2.
    if (s && room && (s->room().IsMasterClient() || room->scene < 0))
      s->LoadRoomScene(currentMap ? kNightCity : kDayCity);
  }
  SecurePrefs(*this).SetString(std::string(keys::kGameMode), std::string(keys::kGameModeMultiplayer));
  if (const NetRoom* room = s ? s->room().CurrentRoom() : nullptr)
    PlainPrefs(*this).SetString(std::string(keys::kRoomName), room->name);
}

void ServerManager::OnDisconnected(DisconnectCause cause) {
  Log("Bağlantı koptu");
  if (!InMenu()) {
    // Leaving on purpose (the pause menu, the app paused) goes its own way.
    if (cause != DisconnectCause::ClientLogic) LeaveLostRoom();
    return;
  }
  // While coming back from a lost room, a failed attempt schedules another one instead of showing
  // the banner each time.
  if (reconnecting_)
    ReconnectLater();
  else
    ShowFailure(false);
}

// ---- a lost room -----------------------------------------------------------------------

// The room service went away under a player in a city: no car, nobody to drive with. The
// player goes back to the online lobby, which says so and connects again.
void ServerManager::LeaveLostRoom() {
  OnlineSession* s = session();
  // Without a session or outside multiplayer mode the player stays in the city, since the drive
  // doesn't depend on a room.
  if (!s || SecurePrefs(*this).GetString(std::string(keys::kGameMode), "") != keys::kGameModeMultiplayer) return;
  // The mark is put on the session because the menu scene has its own ServerManager, whose Start
  // picks it up. It has to be set before the scene change begins.
  s->MarkRoomLost();
  if (SceneLoader* loader = SceneLoader::Instance(engine()))
    loader->ChangeScene(kMenuScene);
  else
    engine().LoadSceneAsync(kMenuScene);
}

// Opened as the player opens it, which also connects; until the lobby is reached again it
// keeps trying while the lobby is on screen.
void ServerManager::ReturnToLobbyAfterLostRoom() {
  // Set before the button is invoked, because the click connects and the events that follow read
  // this flag.
  reconnecting_ = true;
  if (onlineButton) onlineButton->onClick.Invoke();
  // Comes after the click, so the lost-room text is the last one written; Reconnected restores the
  // saved one.
  SetCheckInternetText(std::string(kRoomLost) + ". Reconnecting...");
  ShowFailure(false, kRoomLost);
}

// Makes one attempt per call. If it fails, OnDisconnected calls this again, and that forms the
// retry loop.
void ServerManager::ReconnectLater() {
  Invoke(
      [this] {
        OnlineSession* s = session();
        // Checked when the delay is over, not when it starts: by then the lobby may have been
        // reached or the menu closed, and the loop ends here.
        if (!reconnecting_ || !s || !multiplayerMenu || !multiplayerMenu->activeInHierarchy()) return;
        // Any other state means a connection is already under way or up, and a second Connect
        // would cut across it.
        if (s->room().State() == ClientState::Disconnected) s->Connect();
      },
      kReconnectSeconds);
}

// The banner has faded by now; the lobby's log line keeps saying why the player is here.
void ServerManager::Reconnected() {
  reconnecting_ = false;
  SetCheckInternetText(connectingText_);
  Log(std::string(kRoomLost) + "; back in the lobby.");
}

void ServerManager::SetCheckInternetText(const std::string& text) {
  if (auto* t = checkInternet ? checkInternet->GetComponent<Text>() : nullptr) t->text = text;
}

// Asks for a reconnect, then puts the menu back to a known page: all children are hidden, then
// child 0 and the given child are shown. The indices follow the order of the menu's children, so
// moving a panel there changes which one opens. If the session isn't connected, the failure banner
// is shown instead.
void ServerManager::AfterRefusedRequest(int panelChild, bool whiteBanner) {
  OnlineSession* s = session();
  if (s) s->room().Reconnect();
  if (!InMenu()) return;
  if (s && s->room().IsConnected()) {
    if (!multiplayerMenu) return;
    for (auto& child : multiplayerMenu->children()) child->SetActive(false);
    if (GameObject* c = multiplayerMenu->GetChild(0)) c->SetActive(true);
    if (GameObject* c = multiplayerMenu->GetChild(panelChild)) c->SetActive(true);
  } else {
    ShowFailure(whiteBanner);
  }
}

void ServerManager::OnJoinRoomFailed(int16_t code, const std::string& message) {
  trelvona::Log::Debug("Odaya girilemedi." + message + " - " + std::to_string(code));
  if (code == static_cast<int16_t>(NetError::WrongPassword)) {
    // The typed password was wrong: the wrong-password panel, and back to the live list.
    RoomListEntry::ShowWrongPassword(engine());
    // JoinRoom left the lobby before sending the request, so it has to be joined again; the test
    // avoids a second join when the client is already in it.
    if (OnlineSession* s = session(); s && !s->room().InLobby()) s->room().JoinLobby();
    return;
  }
  // Child 4 of the menu is the page shown after a failed join; a failed creation uses child 3.
  AfterRefusedRequest(4, false);
}

void ServerManager::OnCreateRoomFailed(int16_t code, const std::string& message) {
  trelvona::Log::Debug("Oda oluşturulamadı." + message + " - " + std::to_string(code));
  AfterRefusedRequest(3, true);
}

// When no room can be joined at random, the player opens one. It has a generated name such as
// "Room 4521", no password and no map property, and OnJoinedRoom takes over from there as for any
// other room.
void ServerManager::OnJoinRandomFailed(int16_t code, const std::string& message) {
  trelvona::Log::Debug("Random Odaya girilemedi." + message + " - " + std::to_string(code));
  OnlineSession* s = session();
  if (!s) return;
  RoomOptions options;
  options.maxPlayers = kMaxPlayers;
  s->room().CreateRoom("Room " + std::to_string(s->Random(100, 90000)), options);
}

}  // namespace trelvona
