/*
 * Shows one room in the lobby list and starts the join when its button is pressed. Initialize
 * fills the line and must run before Start, which reads the full flag once to decide whether the
 * button works at all. An open room is joined directly; a locked one first opens the shared
 * password panel, whose enter button then finishes the join through ServerManager.
 */
#include "game/multiplayer/room_list_entry.h"

#include "game/multiplayer/server_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

namespace {
// Panels are looked up by name on each use, because all lines share them; a missing menu gives
// null.
GameObject* MenuChild(Engine& engine, const char* name) {
  GameObject* menu = engine.Find(RoomListEntry::kMenuName);
  return menu ? menu->FindChild(name) : nullptr;
}
}  // namespace

void RoomListEntry::Describe(Fields& f) {
  f.field("roomNameText", roomNameText);
  f.field("countText", countText);
  f.field("lockedImage", lockedImage);
  f.field("textDay", textDay);
  f.field("textNight", textNight);
  f.field("Button", Button);
  f.field("status", status);
  f.field("locked", locked);
  f.field("map", map);
  f.field("RoomName", RoomName);
  f.field("sifrepanel", sifrepanel);
  f.field("hatalisifrepaneli", hatalisifrepaneli);
  f.op("CheckPassword", &RoomListEntry::CheckPassword);
}

void RoomListEntry::Initialize(const std::string& roomName, uint8_t currentCount, uint8_t maxPlayer, bool latestStatus,
                               bool isLocked, bool isNight) {
  locked = isLocked;
  RoomName = roomName;
  status = latestStatus;
  map = isNight;
  if (roomNameText) roomNameText->text = roomName;
  // The counts are turned to text as numbers: 3 and 8 give "3 / 8".
  if (countText) countText->text = std::to_string(currentCount) + " / " + std::to_string(maxPlayer);
  if (textNight) textNight->SetActive(isNight);
  if (textDay) textDay->SetActive(!isNight);
  if (lockedImage) lockedImage->SetActive(isLocked);
}

void RoomListEntry::Start() {
  if (!Button) return;
  // A full room gets no click listener, so enabling its button later wouldn't make it join.
  if (status) {
    Button->interactable = false;
    return;
  }
  Button->interactable = true;
  Button->onClick.AddListener([this] { OnClick(); });
}

void RoomListEntry::OnClick() {
  if (!locked) {
    if (ServerManager* lobby = ServerManager::Instance(engine())) lobby->JoinRoom(RoomName, "", map);
    return;
  }
  // The panel is shared by all lines, so its enter button has to be bound again for the room that
  // was pressed.
  sifrepanel = MenuChild(engine(), kPasswordPanelName);
  if (!sifrepanel) return;
  sifrepanel->SetActive(true);
  GameObject* enter = sifrepanel->FindChild(kEnterButtonName);
  // The member named Button hides the class of the same name here, hence the full qualification.
  auto* button = enter ? enter->GetComponentInChildren<::trelvona::Button>(true) : nullptr;
  if (!button) return;
  // The line may be rebuilt while the panel is up, so the binding holds the room, not the line.
  button->onClick.RemoveAllListeners();
  // The engine is captured as a plain pointer because the binding must not reach it through this
  // line.
  Engine* e = &engine();
  button->onClick.AddListener([e, room = RoomName, night = map] { JoinWithTypedPassword(*e, room, night); });
}

void RoomListEntry::CheckPassword(const std::string& roomName) { JoinWithTypedPassword(engine(), roomName, map); }

// Static, since the line that opened the panel may be gone by now; everything needed comes in as
// arguments.
void RoomListEntry::JoinWithTypedPassword(Engine& engine, const std::string& roomName, bool isNight) {
  GameObject* panel = MenuChild(engine, kPasswordPanelName);
  auto* input = panel ? panel->GetComponentInChildren<InputField>(true) : nullptr;
  // A missing input field counts as an empty password, and the join is still sent.
  std::string typed = input ? input->text() : "";
  // The typed text has been copied by now, so hiding the panel can't affect it.
  if (panel) panel->SetActive(false);
  // The service checks the password; a wrong one comes back as a failed join.
  if (ServerManager* lobby = ServerManager::Instance(engine)) lobby->JoinRoom(roomName, typed, isNight);
}

void RoomListEntry::ShowWrongPassword(Engine& engine) {
  if (GameObject* panel = MenuChild(engine, kWrongPasswordName)) panel->SetActive(true);
}

}  // namespace trelvona
