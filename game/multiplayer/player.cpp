#include "game/multiplayer/player.h"

#include "game/multiplayer/network_view.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void Player::Describe(Fields& f) {
  f.field("userName", userName);
  f.field("userName2", userName2);
  f.field("image", image);
  f.field("colors", colors);
  f.field("pw", pw);
  f.op("Leave", &Player::Leave);
}

void Player::Start() {
  pw = NetworkView::Of(gameObject());
  if (pw && pw->isMine) {
    if (userName) userName->gameObject()->SetActive(false);
    if (userName2) userName2->gameObject()->SetActive(false);
    if (image) image->gameObject()->SetActive(false);
  }
  std::string nick = pw ? pw->OwnerNick() : "";
  if (userName) userName->text = nick;
  if (userName2) userName2->text = nick;
  // Every entry of the palette can come up.
  if (image && !colors.empty()) {
    OnlineSession* s = OnlineSession::Of(engine());
    int n = static_cast<int>(colors.size());
    image->color = colors[static_cast<size_t>(s ? s->Random(0, n) : 0)];
  }
}

void Player::Leave() {
  OnlineSession* s = OnlineSession::Of(engine());
  if (!s) return;
  // Destroyed while still in the room: after the disconnect the service would no
  // longer take the request.
  if (pw && pw->isMine && pw->viewId != 0) s->room().Destroy(pw->viewId);
  s->room().Disconnect();
}

}  // namespace trelvona
