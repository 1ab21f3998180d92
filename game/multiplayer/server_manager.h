#pragma once
// The online lobby: connects to the room service, lists the lobby's rooms, creates and
// joins rooms (locked ones with a password) and loads the room's city.
#include <map>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"
#include "platform/net/room_callbacks.h"
#include "platform/net/room_info.h"

namespace trelvona {

class Button;
class Image;
class InputField;
class OnlineSession;
class RoomClient;
class Text;

class ServerManager : public Component, public RoomCallbacks {
  TRELVONA_COMPONENT(ServerManager)
 public:
  static ServerManager* Instance(Engine& engine) { return engine.Instance<ServerManager>(); }
  static constexpr int kMaxPlayers = 12;

  Ref<GameObject> multiplayerMenu;
  Ref<GameObject> loginPanel;
  Ref<GameObject> checkInternet;
  Ref<GameObject> loadingPanel;
  Ref<GameObject> createRoomPanel;
  Ref<GameObject> roomListPanel;
  Ref<GameObject> passwordPanel;
  Ref<GameObject> topPanel;
  Ref<InputField> roomNameInput;
  Ref<Text> roomNameText;
  Ref<InputField> passwordInput;
  Ref<Text> dayText;
  Ref<Text> nightText;
  Ref<GameObject> roomListContent;
  std::string roomListLineTemplate;  // engine template of one line, carrying a RoomListEntry
  std::map<std::string, RoomInfo> RoomCacheList;
  std::map<std::string, Ref<GameObject>> roomListElements;
  Ref<Text> logText;
  Ref<Text> failedText;
  Ref<Image> failedBg;
  bool check = true;        // map toggle: true is night
  bool currentMap = false;  // map loaded on entering a room: true is night
  // The menu's online button: pressed again for the player whose room was lost.
  Ref<::trelvona::Button> onlineButton;

  static constexpr const char* kRoomLost = "Lost the connection to the room";
  static constexpr float kReconnectSeconds = 3;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnLoginButtonClicked();
  void SelectMap();
  void OnCreateRoomButtonClicked();
  void OnBackButtonClicked();
  // Any open room; when there is none the service refuses and a fresh room is made.
  void JoinRandomRoom();
  void OnStartGameButtonClicked();
  void Disconnect();
  void YenidenBaglan();
  void PingGetir();
  void istatistikAl();
  void istatistikSifirla();
  void Log(const std::string& text);

  // Leaves the lobby if the client is in it and asks to join; "" joins an open room.
  void JoinRoom(const std::string& roomName, const std::string& password, bool map);

  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnLeftRoom() override;
  void OnJoinedRoom() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override;
  void OnJoinRoomFailed(int16_t code, const std::string& message) override;
  void OnCreateRoomFailed(int16_t code, const std::string& message) override;
  void OnJoinRandomFailed(int16_t code, const std::string& message) override;

 private:
  OnlineSession* session() const;
  bool InMenu() const;
  std::string NickRoomName() const;
  void UpdateCache(const std::vector<RoomInfo>& rooms);
  void RebuildView();
  void ShowFailure(bool whiteBackground, const std::string& message = "");
  void AfterRefusedRequest(int panelChild, bool whiteBanner);
  void LeaveLostRoom();
  void ReturnToLobbyAfterLostRoom();
  void ReconnectLater();
  void Reconnected();
  void SetCheckInternetText(const std::string& text);

  std::string failedMessage_;   // the banner's own text, for failures other than a lost room
  std::string connectingText_;  // what checkInternet says while connecting
  bool reconnecting_ = false;   // back from a lost room, until the lobby is reached again
};

}  // namespace trelvona
