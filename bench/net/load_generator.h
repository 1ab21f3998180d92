#pragma once
// Simulated players for the load bench: rooms of 12 moving cars, each a peer of one of
// many ENet client hosts (each host on a loopback address of its own, so the nodes'
// per-address limits see as many households), driven by a few threads. A room's
// players all live in one thread, so a record's delay from its send to each receipt is
// taken without locks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trelvona {

struct LoadPlan {
  std::vector<uint16_t> nodePorts;  // the nodes on 127.0.0.1; room g lives on node g % count
  int roomsPerNode = 1;
  std::string roomPrefix;  // room names are this plus the room's number
  int threads = 4;
  int peersPerHost = 32;
  uint32_t firstHostAddress = 0;  // host order; host h binds firstHostAddress + h
  // A room's players send on phases of their own (as players who came in one by one), or
  // within 12 ms of each other (as players who entered together).
  bool phasesTogether = false;
  // ENet's default packet throttle on the players' peers (the game's client keeps it open): it drops
  // some unreliable packets before they leave when the round trip grows. Off, no record
  // is dropped before it leaves the player.
  bool senderThrottle = true;
  // Players time their sends by the room's clock as the game's client does (just before
  // the room relays, when the room's tick is the send interval); off, each keeps its own.
  bool followRoomClock = true;
  double joinTimeoutSeconds = 30;
  double warmupSeconds = 2;
  double measureSeconds = 5;
};

struct LoadResult {
  bool ok = false;
  std::string error;     // why the players could not all join
  bool refused = false;  // by a node's answer (a refusal, a failed join), not a lost connection or the time
  int players = 0;
  int hosts = 0;
  double joinSeconds = 0;
  int reconnects = 0;  // handshakes the nodes ended while the players came in, tried again
  // Every record sent in the window, once for each other player of its room.
  uint64_t expected = 0, onTime = 0, late = 0, lost = 0;
  double p50Ms = 0, p99Ms = 0;
  bool p99PastCutoff = false;  // more than 1 % late or lost: p99 is only known to be past the cutoff
  double windowSeconds = 0;
  double generatorCpuSeconds = 0;  // the generator threads' own CPU time in the window
  double busiestThreadShare = 0;   // of one core
};

class LoadGenerator {
 public:
  // A record that reaches a player later than this after its send counts as late: by
  // then the sender's next state is due, so the copy has nothing to gain from it.
  static constexpr double kLateCutoffMs = 100;

  // Connects and seats every player, lets them stream for the warm-up, then measures for
  // the window; `atWindowStart` and `atWindowEnd` run on the calling thread at its edges
  // (for sampling the servers). Fails, with the reason, when any player cannot join.
  static LoadResult Run(const LoadPlan& plan, const std::function<void()>& atWindowStart,
                        const std::function<void()>& atWindowEnd);
};

}  // namespace trelvona
