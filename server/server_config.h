#pragma once
// Tuning of the room and chat service. Defaults fit the game: rooms of 12 cars that
// stream lights and horn at 10 ticks per second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace trelvona {

struct ServerConfig {
  // An IPv4 or IPv6 address; "::" listens on both (IPv4 as mapped addresses).
  std::string host = "127.0.0.1";
  uint16_t port = 7780;         // 0 picks a free port
  size_t maxPeers = 1024;       // ENet allows at most 4095 per host
  size_t peersPerAddress = 32;  // players behind one address (a household, a test)
  int connectsPerSecondPerAddress = 20;
  // Handshakes that were started and not finished, per address and in all; a datagram
  // that would start one more is dropped before ENet gives it a slot, and one that
  // takes longer than the timeout gives its slot back.
  size_t halfOpenPerAddress = 8;
  size_t halfOpenTotal = 128;
  double handshakeTimeoutSeconds = 1.0;
  // Service ticks per second, and how often each room relays. By default a room relays
  // once per the game's send interval (10 a second) on a tick of its own within the
  // room tick (its slot), and tells its clients when that comes, in the join and ping
  // replies and by the relay packets themselves; the game's client sends just before
  // it, so each client gets one stream packet per room tick with every other car's
  // record, and records that come a little late go out before the next room tick. With
  // a room tick rate equal to the tick rate, rooms relay every tick instead, by rounds: a
  // room's round of records goes out as soon as every owner has written, or once its
  // first record waited `relayWaitMs`; clients sending on phases of their own then get a
  // packet every 25 ms or so. See bench/net/README.md for what each measured.
  int tickRate = 30;
  int roomTickRate = 10;
  // The longest a round of records waits for its owners. Longer rounds hold more records,
  // so fewer packets go out per player, but every record waits up to this long.
  double relayWaitMs = 25;
  // With a room clock, a record that reaches its room more than `earlyHoldMs` before
  // the room's next relay is off the room's clock (it came after the last relay, or its
  // sender stalled or keeps a clock of its own): rather than wait for the relay, it
  // waits `lateGatherMs` for others like it and they go out together, one packet per
  // client.
  double earlyHoldMs = 30;
  double lateGatherMs = 8;
  // From this many connections on, reads of the socket are at least `readGapMs` apart
  // (each read walks every peer slot), and the datagrams gather in the socket meanwhile;
  // below it, requests are answered as they arrive.
  size_t tickBatchingPeers = 256;
  double readGapMs = 3;
  // ENet's keep-alive ping from the server to each client; streaming clients cost two
  // datagrams per ping, so it only has to notice a silent client.
  uint32_t pingIntervalMs = 5000;
  // HOST:PORT of the Redis the nodes share a room directory through; empty: this node
  // alone. `advertise` is where clients reach this node (empty: host and port).
  std::string redis;
  std::string advertise;
  // A seat reserved on another node for a join sent on there is held this long for the
  // player to arrive.
  double seatReservationSeconds = 5;
  // Batched socket I/O with stream packets past ENet's queues; off leaves every datagram
  // to ENet (see enet_fast_path.h).
  bool fastPath = true;
  size_t socketBufferBytes = 4 * 1024 * 1024;  // per direction, 0 keeps ENet's; the kernel may grant less
  double inactiveSeconds = 10;                 // a player who left keeps the seat this long
  double helloTimeoutSeconds = 5;              // a connection that never says hello is dropped
  size_t maxPacketSize = 64 * 1024;            // reliable snapshots and room lists fit
  size_t maxWaitingData = 256 * 1024;          // per peer, before ENet drops the connection
  double messagesPerSecond = 60;               // per connection, besides the stream
  double messageBurst = 120;
  // Wrong room passwords, counted per address and per room whatever the connection:
  // a few are free, then each further guess waits twice as long as the last, up to a
  // most. Guesses are checked on their own threads (0: on the relay thread, for tests
  // that drive the service by hand), and the log gets one summary line per interval.
  struct Passwords {
    int freePerAddress = 3;
    int freePerRoom = 10;
    double firstDelaySeconds = 2;
    double maxDelayPerAddressSeconds = 60;
    double maxDelayPerRoomSeconds = 15;
    double forgetAfterSeconds = 600;
    double summarySeconds = 10;
    int threads = 1;
  } passwords;
  // Joins per connection (create, join, rejoin): a burst, then this many per second.
  double joinsPerSecond = 0.5;
  double joinBurst = 6;
  // Seats kept for players who left a room, per address; a further one frees the oldest.
  int keptSeatsPerAddress = 2;
  // After a stop is asked for: no new joins, clients are told, rooms get this long to
  // finish before every connection is closed.
  double drainSeconds = 30;
  int violationsBeforeDisconnect = 200;
  size_t maxRooms = 4096;
  size_t maxChannels = 8192;

  // Service ticks per room tick, the number of slots rooms are spread over.
  int RoomTickSlots() const { return std::max(1, std::max(1, tickRate) / std::max(1, roomTickRate)); }
};

}  // namespace trelvona
