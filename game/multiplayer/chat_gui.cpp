#include "game/multiplayer/chat_gui.h"

#include <chrono>

#include "game/core/keep_first.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/net/chat_client.h"

namespace trelvona {

namespace {
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}
}  // namespace

void ChatGui::Describe(Fields& f) {
  f.field("roomName", roomName);
  f.field("GecmisMesajlariGorebilmeTercihi", GecmisMesajlariGorebilmeTercihi);
  f.field("SeciliKanal", SeciliKanal);
  f.field("KullaniciAdiText", KullaniciAdiText);
  f.field("BaglantiDurumLabel", BaglantiDurumLabel);
  f.field("ChatPanel", ChatPanel);
  f.field("isChatPanel", isChatPanel);
  f.field("MesajYazmaInputu", MesajYazmaInputu);
  f.field("YazilanYazilarinTexti", YazilanYazilarinTexti);
  f.field("messageText", messageText);
  f.field("playerList", playerList);
  f.field("playerListPanel", playerListPanel);
  f.field("chatButton2", chatButton2);
  f.property(
      "KullaniciAdi", [this] { return Value::String(userId_); },
      [this](const Value& v) {
        userId_ = v.text;
        return std::string();
      });
  f.op("Connect", &ChatGui::Connect);
  f.op("ShowChannel", &ChatGui::ShowChannel);
  f.op("SendChatMessage", &ChatGui::SendChatMessage);
  f.op("OnClickedChatPanel", &ChatGui::OnClickedChatPanel);
  f.op("OnClickSend", &ChatGui::OnClickSend);
  f.op("OnEnterSend", &ChatGui::OnEnterSend);
}

ChatClient* ChatGui::chatClient() const {
  OnlineSession* s = OnlineSession::Of(engine());
  return s ? &s->chat() : nullptr;
}

bool ChatGui::EnterHeld(Engine& engine) {
  // Key names are the platform's, in lower case.
  return engine.input().GetKey("return") || engine.input().GetKey("keypad enter");
}

void ChatGui::Awake() {
  kept_ = KeepFirstAcrossLoads(*this);
  if (!kept_) {
    HandOverTo(*Current(engine()));
    return;
  }
  if (OnlineSession* s = OnlineSession::Of(engine())) s->AddListener(&roomWatch_);
}

GameObject* ChatGui::Live(Ref<GameObject>& object) {
  if (object && object->destroying()) object = nullptr;
  return object;
}

namespace {
bool Inside(const GameObject* o, const GameObject* root) { return o == root || o->IsChildOf(root); }
GameObject* ObjectOf(GameObject* o) { return o; }
GameObject* ObjectOf(Component* c) { return c ? c->gameObject() : nullptr; }
}  // namespace

// A copy loaded with a later scene reaches the kept panel's own widgets already (the
// loader resolves kept objects first); what it links to outside itself, such as the
// room HUD's player list, belongs to the new scene and replaces the former scene's.
void ChatGui::HandOverTo(ChatGui& kept) const {
  auto take = [this](auto& to, const auto& from) {
    GameObject* o = ObjectOf(from);
    if (o && !o->destroying() && !Inside(o, gameObject())) to = from;
  };
  take(kept.KullaniciAdiText, KullaniciAdiText);
  take(kept.BaglantiDurumLabel, BaglantiDurumLabel);
  take(kept.ChatPanel, ChatPanel);
  take(kept.MesajYazmaInputu, MesajYazmaInputu);
  take(kept.YazilanYazilarinTexti, YazilanYazilarinTexti);
  take(kept.messageText, messageText);
  take(kept.playerList, playerList);
  take(kept.playerListPanel, playerListPanel);
  take(kept.chatButton2, chatButton2);
}

// A city whose chat object starts inactive never wakes its copy; the kept panel takes
// the copy's links itself when the city starts the chat.
void ChatGui::AdoptLaterCopies() {
  for (ChatGui* copy : engine().FindObjectsOfType<ChatGui>(true)) {
    if (copy == this || copy->destroying()) continue;
    copy->HandOverTo(*this);
    engine().Destroy(copy->gameObject());
  }
}

std::string ChatGui::CurrentRoomName() const {
  OnlineSession* s = OnlineSession::Of(engine());
  const NetRoom* room = s ? s->room().CurrentRoom() : nullptr;
  return room ? room->name : "";
}

void ChatGui::Start() {
  if (KullaniciAdiText) {
    KullaniciAdiText->text.clear();
    KullaniciAdiText->gameObject()->SetActive(true);
  }
  isChatPanel = false;
  if (userId_.empty()) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    userId_ = "User " + std::to_string(static_cast<int>(ms % 99));
  }
  roomName = CurrentRoomName();
}

void ChatGui::Connect() {
  if (kept_) AdoptLaterCopies();
  OnlineSession* s = OnlineSession::Of(engine());
  if (!s) return;
  roomName = CurrentRoomName();
  gameObject()->SetActive(true);
  ChatClient& chat = s->chat();
  if (connected_ && s->chatRelay().target == this && chat.State() != ChatState::Disconnected) {
    // Still connected for the same room connection from an earlier room: it only changes
    // channel (a connection still under way subscribes `roomName` when it completes).
    if (chat.ChatToken() == s->room().ChatToken()) {
      if (chat.CanChat()) JoinRoomChannel();
      return;
    }
    Disconnect();
  }
  auto settings = s->Settings();
  if (!settings) return;
  s->chatRelay().target = this;
  // The service names the chat after the room connection's nick name, which the lobby
  // set from the same stored name as `KullaniciAdi`.
  // The chat service that knows the token is the room's node, which a redirected join
  // may have moved the room connection to.
  const RoomClient& room = s->room();
  bool onNode = !room.ServerHost().empty();
  connected_ = s->chat().Connect(onNode ? room.ServerHost() : settings->host,
                                 onNode ? room.ServerPort() : settings->port, settings->appVersion, room.ChatToken());
  if (Live(BaglantiDurumLabel)) BaglantiDurumLabel->SetActive(true);
}

void ChatGui::Disconnect() {
  OnlineSession* s = OnlineSession::Of(engine());
  if (!s || s->chatRelay().target != this) return;
  if (connected_) s->chat().Disconnect();
  connected_ = false;
  channel_.clear();
  s->chatRelay().target = nullptr;
}

// The session pumps the chat client at the start of every frame for whichever panel
// holds it; a panel only has to let go of it when it goes.
void ChatGui::OnDestroy() {
  if (!kept_) return;
  if (OnlineSession* s = OnlineSession::Of(engine())) s->RemoveListener(&roomWatch_);
  Disconnect();
  ReleaseKept(*this);
}
void ChatGui::OnApplicationQuit() { Disconnect(); }

// ---- chat events -------------------------------------------------------------------

void ChatGui::OnConnected() { JoinRoomChannel(); }

void ChatGui::JoinRoomChannel() {
  ChatClient* c = chatClient();
  if (!c) return;
  if (!channel_.empty() && channel_ != roomName) LeaveRoomChannel();
  channel_ = roomName;
  c->Subscribe({roomName}, GecmisMesajlariGorebilmeTercihi, -1);
  if (Live(BaglantiDurumLabel)) BaglantiDurumLabel->SetActive(false);
  if (KullaniciAdiText) KullaniciAdiText->text = "Bağlanan Kişi: " + c->UserId();
  c->PublishMessage(roomName, kJoined);
  c->SetOnlineStatus(ChatClient::kOnline, "Hey!");
}

void ChatGui::OnDisconnected() {
  channel_.clear();
  if (ChatClient* c = chatClient()) c->PublishMessage(roomName, kLeft);
}

void ChatGui::OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) {
  Log::Debug("Bir Kanala Bağlanıldı : " + Joined(channels, ", "));
  if (!channels.empty()) ShowChannel(channels.front());
}

// The farewell goes out while the panel is still in the channel; once the service has
// taken it out, the channel no longer accepts its lines.
void ChatGui::LeaveRoomChannel() {
  ChatClient* c = chatClient();
  if (channel_.empty() || !c || !c->CanChat()) {
    channel_.clear();
    return;
  }
  c->PublishMessage(channel_, "Left");
  c->Unsubscribe({channel_});
  channel_.clear();
}

void ChatGui::OnLeftRoom() {
  LeaveRoomChannel();
  gameObject()->SetActive(false);
}

void ChatGui::OnUnsubscribed(const std::vector<std::string>& channels) {
  for (const std::string& ch : channels) Log::Debug("Kanaldan Ayrıldın :" + ch + "'.");
}

void ChatGui::OnUserSubscribed(const std::string& channel, const std::string& user) {
  Log::Debug("Kanala Giren kişiler : channel=\"" + channel + "\" userId=\"" + user + "\"");
}

void ChatGui::OnUserUnsubscribed(const std::string& channel, const std::string& user) {
  Log::Debug("Kanaldan Çıkan kişiler : channel=\"" + channel + "\" userId=\"" + user + "\"");
}

void ChatGui::DebugReturn(ChatDebugLevel level, const std::string& message) {
  if (level == ChatDebugLevel::Error)
    Log::Error(message);
  else if (level == ChatDebugLevel::Warning)
    Log::Warning(message);
  else
    Log::Debug(message);
}

void ChatGui::OnGetMessages(const std::string& channel, const std::vector<std::string>&,
                            const std::vector<std::string>&) {
  if (channel == SeciliKanal) ShowChannel(SeciliKanal);
}

// ---- showing and sending -------------------------------------------------------------

void ChatGui::ShowChannel(const std::string& channelName) {
  if (channelName.empty()) return;
  ChatClient* c = chatClient();
  const ChatChannel* channel = c ? c->TryGetChannel(channelName) : nullptr;
  if (!channel) {
    Log::Debug("Kanal bulunamadı: " + channelName);
    return;
  }
  SeciliKanal = channelName;
  std::string text = channel->ToStringMessages();
  if (YazilanYazilarinTexti) YazilanYazilarinTexti->text = text;
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    pieces.push_back(text.substr(from, at - from));
  pieces.push_back(text.substr(from));
  if (pieces.size() >= 2 && messageText) messageText->text = pieces[pieces.size() - 2];
}

void ChatGui::SendChatMessage(const std::string& inputLine) {
  if (inputLine.empty()) return;
  if (ChatClient* c = chatClient()) c->PublishMessage(SeciliKanal, inputLine);
}

void ChatGui::OnEnterSend() {
  if (!EnterHeld(engine()) || !MesajYazmaInputu) return;
  SendChatMessage(MesajYazmaInputu->text());
  MesajYazmaInputu->set_text("");
  MesajYazmaInputu->ActivateInputField();
}

void ChatGui::OnClickSend() {
  if (!MesajYazmaInputu) return;
  SendChatMessage(MesajYazmaInputu->text());
  MesajYazmaInputu->set_text("");
  MesajYazmaInputu->isFocused = false;
}

void ChatGui::OnClickedChatPanel() {
  if (MesajYazmaInputu && !MesajYazmaInputu->text().empty()) return;
  isChatPanel = !isChatPanel;
  if (Live(ChatPanel)) ChatPanel->SetActive(isChatPanel);
  if (playerList) playerList->interactable = !isChatPanel;
  if (Live(chatButton2)) chatButton2->SetActive(!isChatPanel);
  if (Live(playerListPanel) && playerListPanel->activeSelf() && playerList) playerList->onClick.Invoke();
}

}  // namespace trelvona
