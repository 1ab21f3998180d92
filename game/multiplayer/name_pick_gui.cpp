/*
 * Passes the saved player name to the chat panel and has it connect, at Start and again when an
 * edit ends with Enter held.
 */
#include "game/multiplayer/name_pick_gui.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/multiplayer/chat_gui.h"
#include "platform/engine/engine.h"

namespace trelvona {

void NamePickGui::Describe(Fields& f) {
  f.field("chatNewComponent", chatNewComponent);
  f.op("StartChat", &NamePickGui::StartChat);
  f.op("EndEditOnEnter", &NamePickGui::EndEditOnEnter);
}

void NamePickGui::Start() {
  chatNewComponent = ChatGui::Current(engine());
  // When there is no current panel, a search by type is tried before giving up.
  if (!chatNewComponent) chatNewComponent = engine().FindObjectOfType<ChatGui>();
  StartChat();
}

void NamePickGui::StartChat() {
  if (chatNewComponent) {
    chatNewComponent->SetKullaniciAdi(SecurePrefs(*this).GetString(std::string(keys::kPlayerName), ""));
    chatNewComponent->Connect();
  }
  // Switched off whether or not a chat was found.
  set_enabled(false);
}

void NamePickGui::EndEditOnEnter() {
  if (ChatGui::EnterHeld(engine())) StartChat();
}

}  // namespace trelvona
