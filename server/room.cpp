/*
 * Answers questions about a room's seats and objects by walking its maps, and keeps the list of
 * relay receivers between changes. That list holds pointers into `players`, so whoever erases a
 * player must call ReceiversChanged before Receivers is used again.
 */
#include "server/room.h"

namespace trelvona {

// 0 when nobody is active; actor numbers start at 1.
int Room::LowestActive() const {
  for (const auto& [actor, p] : players)
    if (p.active()) return actor;
  return 0;
}

int Room::ActiveCount() const {
  int n = 0;
  for (const auto& [actor, p] : players) n += p.active() ? 1 : 0;
  return n;
}

RoomPlayer* Room::Player(int actor) {
  auto it = players.find(actor);
  return it == players.end() ? nullptr : &it->second;
}

const std::vector<Room::Receiver>& Room::Receivers() {
  if (receiversStale_) {
    receivers_.clear();
    for (const auto& [actor, p] : players)
      if (p.active() && p.ready) receivers_.push_back({actor, p.client, &p});
    receiversStale_ = false;
  }
  return receivers_;
}

size_t Room::ObjectsOwnedBy(int actor) const {
  size_t n = 0;
  for (const auto& [view, o] : objects) n += o.owner == actor ? 1 : 0;
  return n;
}

}  // namespace trelvona
