// The room service's side of the directory shared by the nodes.
#include <algorithm>

#include "server/room_service.h"

namespace trelvona {

// Builds a fresh snapshot of this node's rooms, which ServerHost hands to the directory on each
// update. Invisible, closed and locked rooms are included with their flags, since filtering is
// left to the readers: ShowDirectoryChanges looks at `visible`, RedirectRandom at all three.
std::vector<ListedRoom> RoomService::ListedRooms() const {
  std::vector<ListedRoom> list;
  list.reserve(rooms_.size());
  for (auto& [name, room] : rooms_) {
    ListedRoom l;
    l.name = name;
    if (directory_) {
      l.node = directory_->nodeId();
      l.address = directory_->advertise();
    }
    l.appVersion = room->appVersion;
    l.players = static_cast<int>(room->players.size());
    l.maxPlayers = room->maxPlayers;
    l.open = room->open;
    l.visible = room->visible;
    l.locked = room->locked();
    // Only properties named in the room's lobby keys are listed, so RedirectRandom can match on
    // nothing else.
    l.lobbyProps = room->props.Only(room->lobbyKeys);
    list.push_back(std::move(l));
  }
  return list;
}

RoomInfo RoomService::ListEntry(const ListedRoom& room, bool removed) {
  return {room.name, room.players, room.maxPlayers, room.open, room.locked, removed, room.lobbyProps};
}

void RoomService::ShowDirectoryChanges(const std::vector<NodeDirectory::Change>& changes) {
  std::map<std::string, WireWriter> updates;  // per app version
  for (const auto& c : changes) {
    // A room made invisible leaves the lobby as a removed one would.
    bool removed = c.removed || !c.room.visible;
    auto it = updates.find(c.room.appVersion);
    // One writer per app version gathers the whole batch, so a lobby session gets at most one
    // packet per call, and none if its version had no changes.
    if (it == updates.end()) it = updates.emplace(c.room.appVersion, WireWriter(MsgType::RoomList)).first;
    msg::RoomList::WriteEntry(it->second, ListEntry(c.room, removed));
  }
  if (updates.empty()) return;
  sessions_.ForEach([&](ClientId id, Session& s) {
    if (s.inLobby)
      if (auto it = updates.find(s.appVersion); it != updates.end()) Send(id, it->second);
  });
}

// Looks the room up in the directory's remote rooms and points the client to its address. Only on
// `Sent` has the client been told anything; the other results leave the answer to the caller.
RoomService::Redirect RoomService::RedirectJoin(Session& s, const std::string& room) {
  if (!directory_) return Redirect::NotListed;
  auto it = directory_->remote().find(room);
  if (it == directory_->remote().end() || it->second.appVersion != s.appVersion) return Redirect::NotListed;
  std::string token;
  switch (directory_->Reserve(it->second, &token)) {
    case NodeDirectory::Reservation::Full: return Redirect::Full;
    case NodeDirectory::Reservation::Gone: return Redirect::NotListed;
    // Redis lost meanwhile: the room's node still counts the seats on arrival.
    case NodeDirectory::Reservation::NoDirectory: token.clear(); break;
    case NodeDirectory::Reservation::Held: break;
  }
  Send(s.id, msg::Encode(msg::Redirect{room, it->second.address, token}));
  return Redirect::Sent;
}

bool RoomService::RedirectRandom(Session& s, const PropertyTable& expected) {
  if (!directory_) return false;
  std::vector<std::string> candidates;
  for (const auto& entry : directory_->remote()) {
    const ListedRoom& r = entry.second;
    if (r.appVersion != s.appVersion || !r.visible || !r.open || r.locked || r.players >= r.maxPlayers) continue;
    // An empty `expected` matches every room; otherwise a missing property fails just as a
    // different value does.
    bool match = std::all_of(expected.begin(), expected.end(), [&](const auto& e) {
      const NetValue* v = r.lobbyProps.Find(e.first);
      return v && *v == e.second;
    });
    if (match) candidates.push_back(r.name);
  }
  std::shuffle(candidates.begin(), candidates.end(), rng_);
  // A listed room may turn out full or gone when the seat is reserved, so the next candidate is
  // tried then.
  for (const std::string& name : candidates)
    if (RedirectJoin(s, name) == Redirect::Sent) return true;
  return false;
}

}  // namespace trelvona
