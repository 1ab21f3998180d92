// Load generator on loopback: rooms of 12 clients streaming 10-value records at 10
// ticks per second through the room service, then the same packets through a bare
// ENet echo server. Prints players served per server core, the relay delay's 99th
// percentile, and the relay rate beside the echo rate. Stops by itself.
//
// By default the service relays every room on every tick and a room's players send
// within 12 ms of each other; --spread gives each player its own twelfth of the tick.
// With --room-clock every room relays once per room tick and its players send just
// before it, as the game's client does when told the room's clock (from the join
// reply, the relay packets and a ping every 5 s). --tick-rate sets the service's ticks
// per second.
//
//   trelvona_net_load [--rooms N] [--seconds S] [--spread] [--room-clock] [--tick-rate N]
#include <enet/enet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <sched.h>
#include <time.h>
#include <vector>

#include "platform/engine/log.h"
#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/room_clock.h"
#include "platform/net/protocol/room_messages.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/embedded_server.h"

namespace {
using namespace trelvona;
using Clock = std::chrono::steady_clock;
constexpr int kRoomSize = 12;
constexpr int kTickRate = 10;
// Records reach the server this long before their room relays: the generator's loop
// wakes every millisecond, but its threads share the machine and are woken late at times.
constexpr double kSendAheadSeconds = 0.015;

double Seconds(int64_t us) { return static_cast<double>(us) / 1e6; }

int64_t NowUs() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count(); }

double ThreadCpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// With `server` the calling thread is held to the first CPU it may use; without, to every
// CPU but that one. Only on machines with more than a couple of CPUs.
bool PinServerCpu(bool server) {
  static cpu_set_t all;
  static bool saved = sched_getaffinity(0, sizeof(all), &all) == 0;
  if (!saved || CPU_COUNT(&all) < 3) return false;
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (server) {
    CPU_SET(first, &set);
  } else {
    set = all;
    CPU_CLR(first, &set);
  }
  return sched_setaffinity(0, sizeof(set), &set) == 0;
}

// One simulated player: a peer of one of the generator's hosts.
struct Player {
  ENetPeer* peer = nullptr;
  int room = 0;
  int actor = 0;
  uint32_t view = 0;
  uint32_t seq = 0;
  bool streaming = false;
  int64_t nextSend = 0;   // on phases of its own
  int64_t lastSent = 0;   // on the room clock
  int64_t phaseUs = 0;  // where in the 100 ms tick this player sends
  bool followsClock = false;
  RoomClock clock;  // kept as the game's client keeps it, from the join and ping replies
  int64_t nextPing = 0;
  int pingsSent = 0;
  std::array<int64_t, 64> sentAt{};  // by seq % 64
};

// Every player of a room lives in the same worker, so delays are measured without locks.
struct Worker {
  ENetHost* host = nullptr;
  std::vector<Player> players;
  std::vector<std::array<int, kRoomSize + 1>> actorToPlayer;  // per local room
  std::vector<int64_t> delaysUs;
  uint64_t received = 0;
  bool measuring = false;
  double cpuSeconds = 0;  // this thread's CPU time while measuring
};

std::vector<uint8_t> RecordPayload(uint32_t seq) {
  WireWriter p;
  for (int i = 0; i < 9; ++i) p.Bool(((seq >> (i % 4)) & 1) != 0);
  p.F32(static_cast<float>(seq % 100) / 100.0f);
  return p.Bytes();
}

// The first send at the player's phase on a clock shared by every generator thread.
void StartStreaming(Player& pl) {
  const int64_t interval = 1000000 / kTickRate;
  int64_t now = NowUs();
  if (pl.followsClock) {
    pl.lastSent = now - interval / 2;
  } else {
    pl.nextSend = now - now % interval + pl.phaseUs;
    if (pl.nextSend < now) pl.nextSend += interval;
  }
  pl.streaming = true;
}

void SendRecord(Player& pl) {
  auto payload = RecordPayload(++pl.seq);
  WireWriter w(MsgType::Stream);
  w.Array(4).U32(pl.view).U32(pl.seq).U32(pl.seq).Bin(payload);
  pl.sentAt[pl.seq % 64] = NowUs();
  ENetPacket* p = enet_packet_create(w.data(), w.size(), 0);
  if (enet_peer_send(pl.peer, kStreamChannel, p) != 0) enet_packet_destroy(p);
}

void SendReliable(ENetPeer* peer, const WireWriter& w) {
  ENetPacket* p = enet_packet_create(w.data(), w.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer, kReliableChannel, p) != 0) enet_packet_destroy(p);
}

void HandleRelay(Worker& wk, Player& pl, int localRoom, bool ownPhase, const uint8_t* data, size_t size) {
  WireReader in = WireReader::Parse(data, size, WireReader::ClientLimits());
  auto type = static_cast<MsgType>(in.U32());
  if (type == MsgType::Welcome) {
    WireWriter w(MsgType::JoinOrCreate);
    w.Str("load-" + std::to_string(pl.room)).I32(kRoomSize).Bool(true).Bool(true).Props({}).Strings({}).Str("");
    SendReliable(pl.peer, w);
  } else if (type == MsgType::RoomJoined) {
    msg::RoomJoined reply = msg::RoomJoined::Read(in);
    pl.actor = reply.localActor;
    double interval = reply.tickMicros / 1e6;
    double until = reply.untilRelayMicros / 1e6;
    if (in.ok() && reply.hasClock && !ownPhase && std::abs(interval - 1.0 / kTickRate) < 1e-3) {
      pl.clock.Update(Seconds(NowUs()), 0, interval, until);  // the first ping reply measures the trip
      pl.followsClock = pl.clock.known();
    }
    if (pl.actor >= 1 && pl.actor <= kRoomSize) wk.actorToPlayer[localRoom][pl.actor] = static_cast<int>(&pl - wk.players.data());
  } else if (type == MsgType::SnapshotEnd) {
    SendReliable(pl.peer, WireWriter(MsgType::SnapshotDone));
    pl.view = static_cast<uint32_t>(pl.actor) * NetLimits::kViewsPerActor + 1;
    WireWriter make(MsgType::Instantiate);
    make.U32(pl.view).Str("Car").Array(3).F32(0).F32(0).F32(0).Array(4).F32(0).F32(0).F32(0).F32(1).U32(0).Array(0);
    SendReliable(pl.peer, make);
    StartStreaming(pl);
  } else if (type == MsgType::Pong) {
    auto sentMs = static_cast<int64_t>(in.U32());
    double interval = in.U32() / 1e6;
    double until = in.U32() / 1e6;
    int64_t now = NowUs();
    if (in.ok() && pl.followsClock) pl.clock.Update(Seconds(now), Seconds((now / 1000 - sentMs) * 1000), interval, until);
  } else if (type == MsgType::StreamBatch || type == MsgType::LateStreamBatch) {
    int64_t now = NowUs();
    if (pl.followsClock && type == MsgType::StreamBatch) pl.clock.SawRelay(Seconds(now));
    while (in.ok() && !in.AtEnd()) {
      WireReader rec = in.Array(4);
      uint32_t view = rec.U32();
      rec.U32();
      uint32_t seq = rec.U32();
      rec.Bin(1024);
      int actor = static_cast<int>(view / NetLimits::kViewsPerActor);
      if (!in.ok() || actor < 1 || actor > kRoomSize) break;
      int from = wk.actorToPlayer[localRoom][actor];
      if (from < 0) continue;
      ++wk.received;
      if (wk.measuring) wk.delaysUs.push_back(now - wk.players[from].sentAt[seq % 64]);
    }
  }
}

void HandleEcho(Worker& wk, Player& pl, const uint8_t* data, size_t size) {
  WireReader in = WireReader::Parse(data, size, WireReader::ClientLimits());
  if (static_cast<MsgType>(in.U32()) != MsgType::Stream) return;
  WireReader rec = in.Array(4);
  rec.U32();
  rec.U32();
  uint32_t seq = rec.U32();
  if (!in.ok()) return;
  ++wk.received;
  if (wk.measuring) wk.delaysUs.push_back(NowUs() - pl.sentAt[seq % 64]);
}

// Connects every player of the worker to the port and drives them until `stop`.
void RunWorker(Worker& wk, uint16_t port, bool echo, bool ownPhase, const std::atomic<bool>& stop, const std::atomic<bool>& measure) {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  for (auto& r : wk.actorToPlayer) r.fill(-1);
  for (size_t i = 0; i < wk.players.size(); ++i) {
    wk.players[i].peer = enet_host_connect(wk.host, &a, kChannelCount, 0);
    wk.players[i].peer->data = reinterpret_cast<void*>(i);
    enet_peer_ping_interval(wk.players[i].peer, 5000);  // as the game's client
  }
  ENetEvent ev;
  const int64_t interval = 1000000 / kTickRate;
  double measureStart = 0;
  while (!stop.load(std::memory_order_relaxed)) {
    bool measuring = measure.load(std::memory_order_relaxed);
    if (measuring != wk.measuring) {
      if (measuring) measureStart = ThreadCpuNow();
      else wk.cpuSeconds = ThreadCpuNow() - measureStart;
      wk.measuring = measuring;
    }
    if (enet_host_service(wk.host, &ev, 1) > 0) {
      do {
        auto idx = reinterpret_cast<size_t>(ev.peer->data);
        Player& pl = wk.players[idx];
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
          if (echo) {
            StartStreaming(pl);
            pl.view = 1001;
          } else {
            WireWriter hello(MsgType::Hello);
            hello.U32(kProtocolVersion).Str("load").Str("p" + std::to_string(idx));
            SendReliable(pl.peer, hello);
          }
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          if (echo)
            HandleEcho(wk, pl, ev.packet->data, ev.packet->dataLength);
          else
            HandleRelay(wk, pl, pl.room / 1 - wk.players.front().room, ownPhase, ev.packet->data, ev.packet->dataLength);
          enet_packet_destroy(ev.packet);
        }
      } while (enet_host_check_events(wk.host, &ev) > 0);
    }
    int64_t now = NowUs();
    for (auto& pl : wk.players) {
      if (pl.followsClock && now >= pl.nextPing) {
        // As the game's client: the ping keeps the clock's round trip current, the
        // first five a second apart.
        pl.nextPing = now + (++pl.pingsSent < 5 ? 1000000 : 5000000);
        WireWriter ping(MsgType::Ping);
        ping.U32(static_cast<uint32_t>(now / 1000));
        SendReliable(pl.peer, ping);
      }
      if (!pl.streaming) continue;
      if (pl.followsClock) {
        // Asked on every pass, so a clock corrected since the last send counts at once;
        // half a tick on at least, so a clock that moved later cannot send twice in one.
        auto due = static_cast<int64_t>(pl.clock.NextSend(Seconds(pl.lastSent + interval / 2), kSendAheadSeconds) * 1e6);
        if (now < due) continue;
        pl.lastSent = now;
      } else {
        if (now < pl.nextSend) continue;
        pl.nextSend += interval;
        if (pl.nextSend < now) pl.nextSend = now + interval;
      }
      SendRecord(pl);
    }
    enet_host_flush(wk.host);
  }
  if (wk.measuring) wk.cpuSeconds = ThreadCpuNow() - measureStart;
  for (auto& pl : wk.players) enet_peer_disconnect_now(pl.peer, 0);
  enet_host_flush(wk.host);
}

// A bare ENet server that sends every packet straight back to its sender.
struct EchoServer {
  ENetHost* host = nullptr;
  std::atomic<double> cpu{0};
  std::atomic<uint64_t> echoed{0};
  void Run(const std::atomic<bool>& stop) {
    double start = ThreadCpuNow();
    ENetEvent ev;
    uint64_t n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      if (enet_host_service(host, &ev, 5) > 0) {
        do {
          if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            if (enet_peer_send(ev.peer, ev.channelID, ev.packet) != 0) enet_packet_destroy(ev.packet);
            ++n;
          }
        } while (enet_host_check_events(host, &ev) > 0);
      }
      enet_host_flush(host);
      cpu.store(ThreadCpuNow() - start, std::memory_order_relaxed);
      echoed.store(n, std::memory_order_relaxed);
    }
  }
};

struct PhaseResult {
  double cpuSeconds = 0, seconds = 0;
  uint64_t delivered = 0, serverCount = 0, datagramsIn = 0, datagramsOut = 0, socketCalls = 0, streamIn = 0, streamOut = 0;
  double p50Ms = 0, p99Ms = 0;
  double busiestGenerator = 0;  // share of one core used by the busiest client thread
};

// What the server reports about itself: CPU seconds, its count (records relayed or
// packets echoed), datagrams through its socket and the system calls that moved them
// when they are batched.
struct ServerSample {
  double cpu = 0;
  uint64_t count = 0, datagramsIn = 0, datagramsOut = 0, socketCalls = 0;
  uint64_t streamIn = 0, streamOut = 0;  // stream datagrams past ENet's queues
};

template <typename Sample>
PhaseResult RunPhase(uint16_t port, bool echo, bool spread, int rooms, int workers, double warmup, double measureSeconds, Sample sample) {
  std::vector<Worker> wks(static_cast<size_t>(workers));
  int perWorker = (rooms + workers - 1) / workers;
  for (int w = 0; w < workers; ++w) {
    int first = w * perWorker, last = std::min(rooms, first + perWorker);
    if (first >= last) continue;
    wks[static_cast<size_t>(w)].actorToPlayer.resize(static_cast<size_t>(last - first));
    for (int r = first; r < last; ++r)
      for (int i = 0; i < kRoomSize; ++i) {
        // By default a room's players send within 12 ms of each other, as clients that
        // entered together do; spread gives each its own twelfth of the tick.
        int64_t roomPhaseUs = static_cast<int64_t>(r * 7919 % 100) * 1000;
        int64_t offsetUs = spread ? i * (1000000 / kTickRate / kRoomSize) : i * 1000;
        Player pl;
        pl.room = r;
        pl.phaseUs = (roomPhaseUs + offsetUs) % (1000000 / kTickRate);
        wks[static_cast<size_t>(w)].players.push_back(pl);
      }
    wks[static_cast<size_t>(w)].host = enet_host_create(nullptr, wks[static_cast<size_t>(w)].players.size(), kChannelCount, 0, 0);
  }
  std::atomic<bool> stop{false}, measure{false};
  std::vector<std::thread> threads;
  for (auto& wk : wks)
    if (wk.host) threads.emplace_back([&, p = &wk] { RunWorker(*p, port, echo, spread, stop, measure); });
  std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
  ServerSample s0 = sample();
  auto t0 = Clock::now();
  measure = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(measureSeconds));
  measure = false;
  ServerSample s1 = sample();
  PhaseResult r;
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  stop = true;
  for (auto& t : threads) t.join();
  std::vector<int64_t> all;
  for (auto& wk : wks) {
    all.insert(all.end(), wk.delaysUs.begin(), wk.delaysUs.end());
    if (wk.host) enet_host_destroy(wk.host);
  }
  for (auto& wk : wks) r.busiestGenerator = std::max(r.busiestGenerator, wk.cpuSeconds / r.seconds);
  r.cpuSeconds = s1.cpu - s0.cpu;
  r.serverCount = s1.count - s0.count;
  r.datagramsIn = s1.datagramsIn - s0.datagramsIn;
  r.datagramsOut = s1.datagramsOut - s0.datagramsOut;
  r.socketCalls = s1.socketCalls - s0.socketCalls;
  r.streamIn = s1.streamIn - s0.streamIn;
  r.streamOut = s1.streamOut - s0.streamOut;
  r.delivered = all.size();
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    r.p50Ms = static_cast<double>(all[all.size() / 2]) / 1000.0;
    r.p99Ms = static_cast<double>(all[all.size() * 99 / 100]) / 1000.0;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int rooms = 300;
  double seconds = 6;
  bool spread = false, roomClock = false;
  int tickRate = 0;
  for (int i = 1; i < argc; ++i) {
    bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--spread")) {
      spread = true;
    } else if (!std::strcmp(argv[i], "--room-clock")) {
      roomClock = true;
    } else if (!std::strcmp(argv[i], "--rooms") && hasValue) {
      rooms = std::clamp(std::atoi(argv[++i]), 1, 340);  // 12 x 340 peers stay within one ENet host
    } else if (!std::strcmp(argv[i], "--tick-rate") && hasValue) {
      tickRate = std::clamp(std::atoi(argv[++i]), 10, 1000);
    } else if (!std::strcmp(argv[i], "--seconds") && hasValue) {
      seconds = std::clamp(std::atof(argv[++i]), 1.0, 30.0);
    } else {
      std::fprintf(stderr, "trelvona_net_load: unknown option or missing value: %s\n"
                           "usage: trelvona_net_load [--rooms N] [--seconds S] [--spread] [--room-clock] [--tick-rate N]\n", argv[i]);
      return 2;
    }
  }
  Log::SetEcho(false, false);
  EnetRuntime::Ensure();
  const int players = rooms * kRoomSize;
  const int workers = std::clamp(rooms / 25, 1, 6);
  std::printf("load: %d rooms x %d players = %d clients, %d ticks/s, 10-value records, %d generator threads, %s\n", rooms,
              kRoomSize, players, kTickRate, workers, roomClock && !spread ? "on the room clock, sending 15 ms before the room relays"
              : spread     ? "phases spread over the tick"
                           : "a room's phases within 12 ms");

  ServerConfig config = EmbeddedServer::LoopbackConfig();
  // ENet walks every peer slot on each service call, so the host gets only what it needs.
  config.maxPeers = static_cast<size_t>(players) + 64;
  config.peersPerAddress = 4095;
  config.connectsPerSecondPerAddress = 100000;
  config.halfOpenPerAddress = 4095;  // every generated client shares one address
  config.halfOpenTotal = 4095;
  config.socketBufferBytes = 4 * 1024 * 1024;  // what the standalone server asks for
  if (tickRate) config.tickRate = tickRate;
  config.roomTickRate = roomClock && !spread ? kTickRate : config.tickRate;
  EmbeddedServer server(config);
  std::string error;
  // The server thread gets a CPU of its own (threads inherit their creator's CPUs), so
  // the generator's threads neither share nor move it and its CPU time is its own work.
  bool pinned = PinServerCpu(true);
  bool started = server.Start(&error);
  PinServerCpu(false);
  if (!started) {
    std::fprintf(stderr, "load: %s\n", error.c_str());
    return 1;
  }
  if (!pinned) std::printf("load: the server thread could not get a CPU of its own\n");
  PhaseResult relay = RunPhase(server.port(), false, spread, rooms, workers, 3.0, seconds, [&] {
    return ServerSample{server.CpuSecondsSoFar(),  server.RecordsRelayedSoFar(), server.DatagramsInSoFar(),
                        server.DatagramsOutSoFar(), server.SocketCallsSoFar(),   server.StreamDatagramsInSoFar(),
                        server.StreamDatagramsOutSoFar()};
  });
  server.Stop();

  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = 0;
  EchoServer echo;
  echo.host = enet_host_create(&a, std::min<size_t>(static_cast<size_t>(players) + 64, ENET_PROTOCOL_MAXIMUM_PEER_ID), kChannelCount, 0, 0);
  if (!echo.host) {
    std::fprintf(stderr, "load: could not open the echo host\n");
    return 1;
  }
  echo.host->duplicatePeers = 4095;
  ENetAddress bound{};
  enet_socket_get_address(echo.host->socket, &bound);
  std::atomic<bool> stopEcho{false};
  PinServerCpu(true);
  std::thread echoThread([&] { echo.Run(stopEcho); });
  PinServerCpu(false);
  PhaseResult bare = RunPhase(bound.port, true, spread, rooms, workers, 2.0, seconds / 2, [&] {
    return ServerSample{echo.cpu.load(), echo.echoed.load(), echo.echoed.load(), echo.echoed.load(), 0};
  });
  stopEcho = true;
  echoThread.join();
  enet_host_destroy(echo.host);

  double expected = static_cast<double>(players) * kTickRate * (kRoomSize - 1) * relay.seconds;
  double relayCpuShare = relay.cpuSeconds / relay.seconds;
  double relayRate = static_cast<double>(relay.serverCount) / relay.seconds;
  double echoRate = static_cast<double>(bare.serverCount) / bare.seconds;
  double relayPerCpu = relay.cpuSeconds > 0 ? static_cast<double>(relay.serverCount) / relay.cpuSeconds : 0;
  double echoPerCpu = bare.cpuSeconds > 0 ? static_cast<double>(bare.serverCount) / bare.cpuSeconds : 0;
  std::printf("relay: %.0f records/s relayed (%.1f%% of the %d x 11 x %d/s due), server thread busy %.1f%% of one core\n", relayRate,
              100.0 * static_cast<double>(relay.delivered) / std::max(1.0, expected), players, kTickRate, 100.0 * relayCpuShare);
  std::printf("relay delay: p50 %.2f ms, p99 %.2f ms (goal: p99 under 50 ms)\n", relay.p50Ms, relay.p99Ms);
  std::printf("players served: %d on %.2f server cores = %.0f per core (goal 10000; %s)\n", players, relayCpuShare,
              relayCpuShare > 0 ? players / relayCpuShare : 0.0, relay.p99Ms < 50 ? "p99 within 50 ms" : "p99 OVER 50 ms, figure not valid");
  auto perPlayerSecond = [&](uint64_t n) { return static_cast<double>(n) / relay.seconds / players; };
  std::printf("server per player: %.1f us CPU and %.1f datagrams in, %.1f out per second; busiest generator thread %.0f%% of a core\n",
              1e6 * relay.cpuSeconds / relay.seconds / players, perPlayerSecond(relay.datagramsIn), perPlayerSecond(relay.datagramsOut),
              100.0 * relay.busiestGenerator);
  if (relay.socketCalls > 0)
    std::printf("server socket: %.1f datagrams per system call (recvmmsg and sendmmsg)\n",
                static_cast<double>(relay.datagramsIn + relay.datagramsOut) / static_cast<double>(relay.socketCalls));
  else
    std::printf("server socket: one system call per datagram (the batched socket layer is not in effect)\n");
  auto share = [](uint64_t part, uint64_t all) { return all ? 100.0 * static_cast<double>(part) / static_cast<double>(all) : 0.0; };
  std::printf("stream datagrams past ENet's queues: %.1f%% of datagrams in, %.1f%% of datagrams out\n",
              share(relay.streamIn, relay.datagramsIn), share(relay.streamOut, relay.datagramsOut));
  std::printf("bare ENet echo of the same packets: %.0f packets/s, p99 round trip %.2f ms, echo thread busy %.1f%%\n", echoRate,
              bare.p99Ms, 100.0 * bare.cpuSeconds / bare.seconds);
  std::printf("ratio per server CPU second: relay %.0f records / echo %.0f packets = %.2f\n", relayPerCpu, echoPerCpu,
              echoPerCpu > 0 ? relayPerCpu / echoPerCpu : 0.0);
  return 0;
}
