/*
 * Shows who is in the room and leaves it when the app is paused. Start hides the single-play
 * objects and empties the name text; each click then flips the list, filling it on opening and
 * emptying the names on closing. The list is a snapshot of the session's room at that click, so
 * later changes appear only when it is opened again.
 */
#include "game/multiplayer/multiplayer_controller.h"

#include "game/core/scene_loader.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void MultiplayerController::Describe(Fields& f) {
  f.field("playerList", playerList);
  f.field("check", check);
  f.field("header", header);
  f.field("playerName", playerName);
  f.field("userImage", userImage);
  f.field("trafficSystem", trafficSystem);
  f.field("hiddenInRoom", hiddenInRoom);
  f.op("OnClickedButton", &MultiplayerController::OnClickedButton);
}

void MultiplayerController::Start() {
  check = false;
  if (playerName) playerName->text.clear();
  // Online, the traffic controller may already have removed the traffic for good.
  if (trafficSystem) trafficSystem->SetActive(false);
  for (GameObject* o : hiddenInRoom)
    if (o) o->SetActive(false);
}

void MultiplayerController::OnClickedButton() {
  check = !check;
  if (playerList) playerList->SetActive(check);
  if (check)
    FillPlayerList();
  else if (playerName)
    playerName->text.clear();
}

void MultiplayerController::FillPlayerList() {
  OnlineSession* s = OnlineSession::Of(engine());
  const NetRoom* room = s ? s->room().CurrentRoom() : nullptr;
  // Without a session or a room the count is 0: the header ends in "(0/12)" and all slots are
  // switched off.
  int count = room ? room->playerCount : 0;
  if (header) header->text = (room ? room->name : "") + "(" + std::to_string(count) + "/12)";
  if (userImage) {
    for (int i = 0; i < kSlots; ++i)
      if (GameObject* slot = userImage->GetChild(i)) slot->SetActive(i < count);
  }
  if (!playerName || !s) return;
  // Names are appended, so the text must already be empty; Start and the closing click see to
  // that.
  for (const NetPlayer& p : s->room().PlayerList()) playerName->text += p.nickName + " \n";
}

void MultiplayerController::OnApplicationPause(bool paused) {
  if (!paused) return;
  if (OnlineSession* s = OnlineSession::Of(engine())) s->room().Disconnect();
  if (SceneLoader* loader = SceneLoader::Instance(engine()))
    loader->ChangeScene(0);
  else
    engine().LoadSceneAsync(0);
}

}  // namespace trelvona
