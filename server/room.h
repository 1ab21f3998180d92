#pragma once
// One room as the service holds it: the players (active and recently left), the
// networked objects with the latest record of each view, and the records waiting for
// the next relay tick.
#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/net/protocol/net_value.h"
#include "platform/net/protocol/property_table.h"
#include "server/outbox.h"

namespace trelvona {

struct RoomPlayer {
  int actor = 0;
  ClientId client = 0;  // 0 while inactive
  ClientId leftBy = 0;  // the connection that left this seat, which may take it again
  PeerAddress address = 0;
  std::string nick;
  PropertyTable props;
  double inactiveUntil = 0;
  std::array<uint8_t, 16> rejoinToken{};
  std::bitset<256> groups;  // interest groups besides 0, which everyone receives
  bool ready = false;       // applied the snapshot, so the stream may follow
  bool active() const { return client != 0; }
};

struct RoomObject {
  uint32_t view = 0;
  int owner = 0;
  std::string templateName;
  std::array<float, 3> position{};
  std::array<float, 4> rotation{0, 0, 0, 1};
  uint8_t group = 0;
  std::vector<NetValue> data;
  bool hasRecord = false;
  uint32_t tick = 0, seq = 0;
  std::vector<uint8_t> record;
};

class Room {
 public:
  std::string name;
  uint64_t serial = 0;  // tells a room from a later one of the same name
  std::string appVersion;
  PropertyTable props;
  std::vector<std::string> lobbyKeys;
  int maxPlayers = 12;
  bool visible = true;
  bool open = true;
  std::string passwordHash;  // empty: not locked
  int nextActor = 1;
  int master = 0;
  int scene = -1;
  std::map<int, RoomPlayer> players;  // by actor number, so iteration is lowest first
  std::map<uint32_t, RoomObject> objects;
  // Encoded [view, tick, seq, payload] records from owners since the last relay tick,
  // laid end to end in `pendingBytes` so a tick's records need no allocation each.
  struct Pending {
    int from;
    uint8_t group;
    uint32_t offset, size;
    double arrived;
  };
  std::vector<Pending> pending;
  std::vector<uint8_t> pendingBytes;
  size_t relaySlot = 0;  // relays on the service ticks whose number modulo the slot count is this
  // Relaying every tick: the owners with a record waiting (none: no round open), those
  // of the last relay still in the room, and when the first waiting record came.
  std::vector<int> roundFrom, lastRoundFrom;
  size_t roundWaiting = 0;  // owners of the last round who have yet to write in this one
  double roundStarted = 0;
  // With a room clock: when the first of the records that go out before the room's next
  // relay (late for the last one, or far ahead of the next) arrived; infinity when none.
  double hurriedSince = std::numeric_limits<double>::infinity();
  // When the first seat of a player who left runs out; the tick skips rooms before then.
  double nextSeatExpiry = std::numeric_limits<double>::infinity();
  bool listDirty = true;  // the lobby has not seen the latest count, flags or properties
  bool listed = false;    // the lobby was last told this room exists

  // Bumped whenever an object goes, so a pointer to an object kept since is known good.
  uint64_t objectErasures = 0;
  // Whom a relay goes to: the active players who applied the snapshot, in actor order.
  // Kept as a list, rebuilt after ReceiversChanged, since the relay walks it every round.
  struct Receiver {
    int actor;
    ClientId client;
    const RoomPlayer* player;
  };
  const std::vector<Receiver>& Receivers();
  void ReceiversChanged() { receiversStale_ = true; }

  bool locked() const { return !passwordHash.empty(); }
  int LowestActive() const;
  int ActiveCount() const;
  RoomPlayer* Player(int actor);
  size_t ObjectsOwnedBy(int actor) const;

 private:
  std::vector<Receiver> receivers_;
  bool receiversStale_ = true;
};

}  // namespace trelvona
