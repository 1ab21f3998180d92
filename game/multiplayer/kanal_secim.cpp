/*
 * Ties a button to one chat channel: KanalSetEt stores the channel and shows it on the label, and
 * a click passes the stored channel to the chat panel.
 */
#include "game/multiplayer/kanal_secim.h"

#include "game/multiplayer/chat_gui.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void KanalSecim::Describe(Fields& f) {
  f.field("_kanal", _kanal);
  f.op("KanalSetEt", &KanalSecim::KanalSetEt);
  f.op("OnPointerClick", &KanalSecim::OnPointerClick);
}

void KanalSecim::Start() {
  if (auto* button = GetComponent<Button>()) button->onClick.AddListener([this] { OnPointerClick(); });
}

void KanalSecim::KanalSetEt(const std::string& Kanal) {
  _kanal = Kanal;
  if (auto* label = gameObject()->GetComponentInChildren<Text>(true)) label->text = Kanal;
}

void KanalSecim::OnPointerClick() {
  // The panel is looked up at each click, so without a current one the click does nothing.
  if (auto* chat = ChatGui::Current(engine())) chat->ShowChannel(_kanal);
}

}  // namespace trelvona
