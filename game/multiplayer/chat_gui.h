#pragma once
// The chat panel of an online city: one channel named like the room, joined under the
// player's online name, with its lines shown and the player's lines sent.
#include <map>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/net/chat_listener.h"
#include "platform/net/room_client.h"

namespace trelvona {

class Button;
class ChatClient;
class InputField;
class Text;

class ChatGui : public Component, public ChatListener {
  TRELVONA_COMPONENT(ChatGui)
 public:
  static constexpr const char* kJoined = "<color=green>Joined</color>";
  static constexpr const char* kLeft = "<color=red>Left</color>";

  std::string roomName;
  int GecmisMesajlariGorebilmeTercihi = 0;
  std::string SeciliKanal;
  Ref<Text> KullaniciAdiText;
  Ref<GameObject> BaglantiDurumLabel;
  Ref<GameObject> ChatPanel;
  bool isChatPanel = false;
  Ref<InputField> MesajYazmaInputu;
  Ref<Text> YazilanYazilarinTexti;
  Ref<Text> messageText;
  Ref<::trelvona::Button> playerList;
  Ref<GameObject> playerListPanel;
  Ref<GameObject> chatButton2;
  std::map<std::string, GameObject*> channelToggles;

  const std::string& KullaniciAdi() const { return userId_; }
  void SetKullaniciAdi(const std::string& id) { userId_ = id; }

  void Describe(Fields& f) override;
  // The first panel of the run. It is kept across scene loads; a later city's copy
  // hands it that city's room widgets and removes itself, so whatever the new scene
  // refers to on the panel is the kept one.
  static ChatGui* Current(Engine& engine) { return engine.Instance<ChatGui>(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // Connects the chat, or, when it is already up from an earlier room, moves it to the
  // channel of the room now entered.
  void Connect();
  void ShowChannel(const std::string& channelName);
  void SendChatMessage(const std::string& inputLine);
  void OnClickedChatPanel();
  void OnClickSend();
  void OnEnterSend();

  void DebugReturn(ChatDebugLevel level, const std::string& message) override;
  void OnConnected() override;
  void OnDisconnected() override;
  void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override;
  void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
  void OnUnsubscribed(const std::vector<std::string>& channels) override;
  void OnUserSubscribed(const std::string& channel, const std::string& user) override;
  void OnUserUnsubscribed(const std::string& channel, const std::string& user) override;

  // Whether the Return key or the keypad's Enter key is held.
  static bool EnterHeld(Engine& engine);

 private:
  // Leaving a room takes the panel out of that room's channel and off the screen, as it
  // is kept into the menu; the next room's chat shows it again.
  class RoomWatch : public RoomCallbacks {
   public:
    explicit RoomWatch(ChatGui& chat) : chat_(chat) {}
    void OnLeftRoom() override { chat_.OnLeftRoom(); }

   private:
    ChatGui& chat_;
  };

  ChatClient* chatClient() const;
  void Disconnect();
  void JoinRoomChannel();
  void LeaveRoomChannel();
  void OnLeftRoom();
  void AdoptLaterCopies();
  void HandOverTo(ChatGui& kept) const;
  static GameObject* Live(Ref<GameObject>& object);
  std::string CurrentRoomName() const;
  std::string userId_;
  std::string channel_;     // the room channel this panel is subscribed to
  bool connected_ = false;  // this panel started the chat client's connection
  bool kept_ = false;
  RoomWatch roomWatch_{*this};
};

}  // namespace trelvona
