#include "bench/net/load_generator.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/room_messages.h"
#include "platform/net/room_clock.h"
#include "platform/vehicle/vehicle_sync_record.h"

namespace trelvona {
namespace {

constexpr int kRoomSize = 12;
constexpr int64_t kSendIntervalUs = 100000;   // the game's 10 records a second
constexpr int64_t kPingIntervalUs = 5000000;  // the room client's own ping
// The room client's first pings go a second apart, to find the round trip.
constexpr int64_t kFirstPingsIntervalUs = 1000000;
constexpr int kFirstPings = 5;
constexpr int64_t kFrameUs = 16667;  // the game at 60 frames a second
constexpr int64_t kBucketUs = 10;
constexpr int64_t kCutoffUs = static_cast<int64_t>(LoadGenerator::kLateCutoffMs * 1000);
constexpr size_t kBuckets = kCutoffUs / kBucketUs + 1;
// Connects stay well under the node's default handshake limits (8 unfinished per address
// and 128 in all, 20 new connections per address in any one second): a retried CONNECT
// counts again until the node next looks, and a full node ends its oldest handshake.
constexpr int kHalfOpenPerHost = 4;
constexpr int kHalfOpenPerNode = 32;
constexpr int64_t kConnectSpacingUs = 55000;
// A node that is slow to answer a CONNECT while many players come in can end the
// handshake (it counts ENet's retries as new ones): the player tries again, as a
// player would, this many times.
constexpr int kConnectAttempts = 3;
constexpr int64_t kReadEveryUs = 1000;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double NowSeconds() { return static_cast<double>(NowUs()) * 1e-6; }

double ThreadCpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string AddressText(uint32_t hostOrder) {
  in_addr a{htonl(hostOrder)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

void SleepUntil(int64_t us) {
  int64_t now = NowUs();
  if (us > now) std::this_thread::sleep_for(std::chrono::microseconds(us - now));
}

enum class Stage { Waiting, Connecting, Connected, Welcomed, Streaming };

const char* StageName(Stage s) {
  static const char* names[] = {"not connecting yet", "connecting", "connected, not welcomed", "welcomed, not seated",
                                "streaming"};
  return names[static_cast<int>(s)];
}

struct Player {
  int room = 0;  // index into the worker's rooms
  int host = 0;  // index into the worker's hosts
  int globalIndex = 0;
  ENetPeer* peer = nullptr;
  Stage stage = Stage::Waiting;
  int attempts = 0;
  int actor = 0;
  uint32_t view = 0, seq = 0;
  int64_t nextSend = kNever, nextPing = kNever;
  int pingsSent = 0;
  int64_t framePhase = 0;  // the game's frames fall on this plus whole frames
  RoomClock clock;
  int64_t lastSend = 0;
  uint64_t sentInWindow = 0;
  struct Sent {
    uint32_t seq = 0;
    int64_t at = 0;
  };
  std::array<Sent, 64> sent{};  // by seq % 64: 6.4 s of records, far past the cutoff
  VehicleSyncRecord car;
};

struct Room {
  int global = 0, node = 0;
  std::array<int, kRoomSize + 1> byActor{};
};

struct Host {
  ENetHost* host = nullptr;
  std::vector<int> toConnect;  // players not yet connecting, in order
  size_t nextToConnect = 0;
  int halfOpen = 0;
  int64_t nextConnect = 0;
  bool dirty = false;  // holds queued sends
};

// What the threads share: the plan, the per-node handshake budget, the window and the
// first failure.
struct Shared {
  const LoadPlan* plan = nullptr;
  std::unique_ptr<std::atomic<int>[]> nodeHalfOpen;
  std::atomic<int> streaming{0};
  std::atomic<int> reconnects{0};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> windowFrom{kNever}, windowUntil{kNever};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  std::string error;

  bool refused = false;  // the first failure was a node's refusal, not a connection lost

  void Fail(const std::string& why, bool byRefusal = false) {
    std::lock_guard<std::mutex> lock(errorLock);
    if (!failed.exchange(true)) {
      error = why;
      refused = byRefusal;
    }
  }
};

class Worker {
 public:
  Worker(Shared& shared, int firstRoom, int lastRoom, uint32_t firstAddress) : sh_(shared), hist_(kBuckets, 0) {
    const LoadPlan& plan = *sh_.plan;
    int nodes = static_cast<int>(plan.nodePorts.size());
    std::mt19937 rng(static_cast<uint32_t>(firstRoom * 7919 + 1));
    for (int g = firstRoom; g < lastRoom; ++g) {
      Room room;
      room.global = g;
      room.node = g % nodes;
      room.byActor.fill(-1);
      rooms_.push_back(room);
      for (int i = 0; i < kRoomSize; ++i) {
        Player p;
        p.room = static_cast<int>(rooms_.size()) - 1;
        p.globalIndex = g * kRoomSize + i;
        p.car.position = {static_cast<float>(g % 100) * 40.0f, 0.5f, static_cast<float>(i) * 6.0f};
        p.car.velocity = {14.0f, 0, 0};
        p.car.inputs.gas = 0.6f;
        // Players come into a room one by one, so each sends on a phase of its own; players
        // who entered together send within a few milliseconds of each other.
        int64_t together = (g * 7919 % 100) * 1000 + i * 1000;
        firstSendDelay_.push_back(plan.phasesTogether
                                      ? together % kSendIntervalUs
                                      : std::uniform_int_distribution<int64_t>(0, kSendIntervalUs - 1)(rng));
        p.framePhase = std::uniform_int_distribution<int64_t>(0, kFrameUs - 1)(rng);
        players_.push_back(p);
      }
    }
    size_t perHost = static_cast<size_t>(std::clamp(plan.peersPerHost, 1, 64));
    for (size_t i = 0; i < players_.size(); ++i) {
      if (i % perHost == 0) {
        Host h;
        ENetAddress bind{};
        bind.host = htonl(firstAddress + static_cast<uint32_t>(hosts_.size()));
        bind.port = 0;
        h.host = enet_host_create(&bind, perHost, kChannelCount, 0, 0);
        if (!h.host) {
          sh_.Fail("could not open a client host on " +
                   AddressText(firstAddress + static_cast<uint32_t>(hosts_.size())));
          return;
        }
        // One game client has a socket of its own; a host speaks for up to 64 of them, so it
        // gets their buffers together (as far as the kernel grants).
        enet_socket_set_option(h.host->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
        enet_socket_set_option(h.host->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
        h.host->maximumPacketSize = 256 * 1024;  // as the game's client
        h.host->maximumWaitingData = 1024 * 1024;
        hosts_.push_back(h);
      }
      players_[i].host = static_cast<int>(hosts_.size()) - 1;
      hosts_.back().toConnect.push_back(static_cast<int>(i));
    }
  }

  ~Worker() {
    for (auto& h : hosts_)
      if (h.host) enet_host_destroy(h.host);
  }

  size_t hostCount() const { return hosts_.size(); }
  const std::vector<uint64_t>& histogram() const { return hist_; }
  uint64_t onTime() const { return onTime_; }
  uint64_t late() const { return late_; }
  double cpuInWindow() const { return cpuEnd_ - cpuStart_; }
  uint64_t Expected() const {
    uint64_t n = 0;
    for (const auto& p : players_) n += p.sentInWindow * (kRoomSize - 1);
    return n;
  }
  // The first player not yet streaming, for the failure message.
  std::string FirstWaiting() const {
    for (const auto& p : players_)
      if (p.stage != Stage::Streaming) return Describe(p) + " is " + StageName(p.stage);
    return "";
  }

  void Run() {
    // The hosts are read every kReadEveryUs rather than waited on: a thread waiting on a
    // socket is woken by whoever delivers into it, and on loopback that is the node's own
    // send, which would charge the node for waking the players (a player's machine wakes
    // its own thread on a network). Reads and sends are at most this much late.
    int64_t nextRead = 0;
    while (!sh_.stop.load(std::memory_order_relaxed)) {
      int64_t now = NowUs();
      TrackWindowCpu(now);
      StartConnects(now);
      SendDue(now);
      if (now >= nextRead) {
        for (auto& h : hosts_) Service(h);
        nextRead = std::max(nextRead + kReadEveryUs, NowUs());
      }
      SleepUntil(nextRead);
    }
    TrackWindowCpu(kNever);
    for (auto& p : players_)
      if (p.peer) enet_peer_disconnect_now(p.peer, 0);
    for (auto& h : hosts_) enet_host_flush(h.host);
  }

 private:
  std::string Describe(const Player& p) const {
    const Room& r = rooms_[static_cast<size_t>(p.room)];
    return "player " + std::to_string(p.globalIndex) + " of room " + std::to_string(r.global) + " on node " +
           std::to_string(r.node + 1) + " (port " + std::to_string(sh_.plan->nodePorts[static_cast<size_t>(r.node)]) +
           ")";
  }

  void TrackWindowCpu(int64_t now) {
    if (!cpuStarted_ && now >= sh_.windowFrom.load(std::memory_order_relaxed)) {
      cpuStart_ = ThreadCpuNow();
      cpuStarted_ = true;
    }
    if (cpuStarted_ && !cpuEnded_ && now >= sh_.windowUntil.load(std::memory_order_relaxed)) {
      cpuEnd_ = ThreadCpuNow();
      cpuEnded_ = true;
    }
  }

  void StartConnects(int64_t now) {
    for (auto& h : hosts_) {
      while (h.nextToConnect < h.toConnect.size() && h.halfOpen < kHalfOpenPerHost && now >= h.nextConnect) {
        Player& p = players_[static_cast<size_t>(h.toConnect[h.nextToConnect])];
        int node = rooms_[static_cast<size_t>(p.room)].node;
        std::atomic<int>& budget = sh_.nodeHalfOpen[static_cast<size_t>(node)];
        if (budget.fetch_add(1) >= kHalfOpenPerNode) {
          budget.fetch_sub(1);
          break;
        }
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = sh_.plan->nodePorts[static_cast<size_t>(node)];
        p.peer = enet_host_connect(h.host, &a, kChannelCount, 0);
        if (!p.peer) {
          budget.fetch_sub(1);
          sh_.Fail(Describe(p) + ": the client host has no free peer");
          return;
        }
        p.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(h.toConnect[h.nextToConnect]));
        enet_peer_timeout(p.peer, 0, 3000, 8000);  // as the game's client
        enet_peer_ping_interval(p.peer, 5000);
        p.stage = Stage::Connecting;
        ++p.attempts;
        ++h.halfOpen;
        ++h.nextToConnect;
        h.nextConnect = now + kConnectSpacingUs;
        h.dirty = true;
      }
      if (h.dirty) {
        enet_host_flush(h.host);
        h.dirty = false;
      }
    }
  }

  void SendDue(int64_t now) {
    for (auto& p : players_) {
      if (p.stage != Stage::Streaming) continue;
      if (now >= p.nextPing) {
        p.nextPing = now + (++p.pingsSent < kFirstPings ? kFirstPingsIntervalUs : kPingIntervalUs);
        SendReliable(p, msg::Encode(msg::Ping{static_cast<uint32_t>(now / 1000)}));
      }
      if (!SendIsDue(p, now)) continue;
      p.lastSend = now;
      SendRecord(p, now);
    }
    for (auto& h : hosts_)
      if (h.dirty) {
        enet_host_flush(h.host);
        h.dirty = false;
      }
  }

  // The game client's rule: at the room's own rate, just before the room relays (one
  // interval after the last send at the latest); on any other clock, one interval on,
  // or half of one from now after a stall. Either way the send leaves on the first of
  // the player's frames from that moment on.
  bool SendIsDue(Player& p, int64_t now) {
    constexpr double interval = static_cast<double>(kSendIntervalUs) * 1e-6;
    if (sh_.plan->followRoomClock && p.clock.known() && std::abs(p.clock.interval() - interval) < 1e-3) {
      double last = static_cast<double>(p.lastSend) * 1e-6;
      double due = std::min(p.clock.NextSend(last + interval / 2, RoomClock::kSendAheadSeconds), last + interval);
      if (now < FrameFrom(p, static_cast<int64_t>(std::ceil(due * 1e6)))) return false;
      p.nextSend = now + kSendIntervalUs;
      return true;
    }
    if (now < FrameFrom(p, p.nextSend)) return false;
    p.nextSend = std::max(p.nextSend + kSendIntervalUs, now + kSendIntervalUs / 2);
    return true;
  }

  // The first of the player's frames at or after `t`.
  static int64_t FrameFrom(const Player& p, int64_t t) {
    if (t == kNever) return kNever;
    int64_t frames = (t - p.framePhase + kFrameUs - 1) / kFrameUs;
    return p.framePhase + frames * kFrameUs;
  }

  // What a moving car's view writes: its sync record's bytes, the indicator and hazard
  // buttons, the brake and the horn.
  void SendRecord(Player& p, int64_t now) {
    p.car.position.x += p.car.velocity.x * static_cast<float>(kSendIntervalUs) * 1e-6f;
    p.car.inputs.steer = 0.2f * std::sin(static_cast<float>(p.seq) * 0.1f);
    std::vector<uint8_t> bytes;
    p.car.Write(bytes);
    WireWriter payload;
    payload.Str(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (int i = 0; i < 9; ++i) payload.Bool(i == 0 && (p.seq / 50) % 2 == 1);
    payload.F32(0.0f).Bool(false);
    ++p.seq;
    msg::Stream stream;
    stream.records.push_back({p.view, p.seq, p.seq, {payload.data(), payload.size()}});
    WireWriter w = msg::Encode(stream);
    p.sent[p.seq % 64] = {p.seq, now};
    if (now >= sh_.windowFrom.load(std::memory_order_relaxed) && now < sh_.windowUntil.load(std::memory_order_relaxed))
      ++p.sentInWindow;
    ENetPacket* packet = enet_packet_create(w.data(), w.size(), 0);
    if (enet_peer_send(p.peer, kStreamChannel, packet) != 0) enet_packet_destroy(packet);
    hosts_[static_cast<size_t>(p.host)].dirty = true;
  }

  void SendReliable(Player& p, const WireWriter& w) {
    ENetPacket* packet = enet_packet_create(w.data(), w.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(p.peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
    hosts_[static_cast<size_t>(p.host)].dirty = true;
  }

  void Service(Host& h) {
    ENetEvent ev;
    while (enet_host_service(h.host, &ev, 0) > 0) {
      Player& p = players_[reinterpret_cast<uintptr_t>(ev.peer->data)];
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        p.stage = Stage::Connected;
        // ENet slows a peer whose round trip grows by dropping some of its unreliable
        // packets before they leave; the game's client keeps the throttle open, as the bench does
        // unless asked for ENet's default.
        if (!sh_.plan->senderThrottle) p.peer->packetThrottleDeceleration = 0;
        SendReliable(p, msg::Encode(msg::Hello{kProtocolVersion, "load", "p" + std::to_string(p.globalIndex)}));
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        Handle(p, ev.packet->data, ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        Disconnected(h, p);
      }
    }
    if (h.dirty) {
      enet_host_flush(h.host);
      h.dirty = false;
    }
  }

  void Disconnected(Host& h, Player& p) {
    p.peer = nullptr;
    bool handshaking = p.stage == Stage::Connecting || p.stage == Stage::Connected;
    if (handshaking) {
      --h.halfOpen;
      sh_.nodeHalfOpen[static_cast<size_t>(rooms_[static_cast<size_t>(p.room)].node)].fetch_sub(1);
    }
    if (handshaking && p.attempts < kConnectAttempts) {
      p.stage = Stage::Waiting;
      h.toConnect.push_back(static_cast<int>(&p - players_.data()));
      sh_.reconnects.fetch_add(1);
      return;
    }
    sh_.Fail(Describe(p) + ": the connection closed (the node's or a timeout) while " + StageName(p.stage) +
             ", after " + std::to_string(p.attempts) + " attempts; " + std::to_string(sh_.streaming.load()) +
             " players streaming by then");
  }

  void Handle(Player& p, const uint8_t* data, size_t size) {
    WireReader in = WireReader::Parse(data, size, WireReader::ClientLimits());
    auto type = static_cast<MsgType>(in.U32());
    Room& room = rooms_[static_cast<size_t>(p.room)];
    switch (type) {
      case MsgType::Welcome: {
        // The node counts a handshake as unfinished until it has read the last step, which
        // it may do a read or two after this player saw the connection made; the welcome
        // is proof that it has.
        sh_.nodeHalfOpen[static_cast<size_t>(room.node)].fetch_sub(1);
        --hosts_[static_cast<size_t>(p.host)].halfOpen;
        p.stage = Stage::Welcomed;
        msg::JoinOrCreate join;
        join.name = sh_.plan->roomPrefix + std::to_string(room.global);
        join.options.maxPlayers = kRoomSize;
        SendReliable(p, msg::Encode(join));
        break;
      }
      case MsgType::RoomJoined: {
        msg::RoomJoined reply = msg::RoomJoined::Read(in);
        p.actor = reply.localActor;
        if (!in.ok() || p.actor < 1 || p.actor > kRoomSize)
          return sh_.Fail(
              Describe(p) + ": seated as actor " + std::to_string(p.actor) + ", not one of a fresh room's 12", true);
        room.byActor[static_cast<size_t>(p.actor)] = static_cast<int>(&p - players_.data());
        if (reply.hasClock) p.clock.Update(NowSeconds(), 0, reply.tickMicros / 1e6, reply.untilRelayMicros / 1e6);
        break;
      }
      case MsgType::SnapshotEnd: StartStreaming(p); break;
      case MsgType::StreamBatch:
        if (p.stage == Stage::Streaming) p.clock.SawRelay(NowSeconds());
        TakeRecords(room, in);
        break;
      case MsgType::LateStreamBatch: TakeRecords(room, in); break;
      case MsgType::Pong: {
        msg::Pong pong = msg::Pong::Read(in);
        auto nowMs = static_cast<uint32_t>(NowUs() / 1000);
        if (in.ok() && pong.hasClock)
          p.clock.Update(NowSeconds(), (nowMs - pong.clientMillis) / 1000.0, pong.tickMicros / 1e6,
                         pong.untilRelayMicros / 1e6);
        break;
      }
      case MsgType::Refused: {
        auto m = msg::Refused::Read(in);
        return sh_.Fail(Describe(p) + ": refused by the node (" + std::to_string(m.code) + ", " + m.message + ")",
                        true);
      }
      case MsgType::JoinFailed:
      case MsgType::OpRefused: {
        auto m = msg::JoinFailed::Read(in);  // both are an operation, a code and a message
        return sh_.Fail(Describe(p) + (type == MsgType::JoinFailed ? ": join failed (" : ": request refused (") +
                            std::to_string(m.code) + ", " + m.message + ")",
                        true);
      }
      case MsgType::Redirect: return sh_.Fail(Describe(p) + ": redirected away from the room's own node", true);
      default: break;
    }
  }

  void StartStreaming(Player& p) {
    SendReliable(p, msg::Encode(msg::SnapshotDone{}));
    p.view = static_cast<uint32_t>(p.actor) * NetLimits::kViewsPerActor + 1;
    msg::Instantiate car;
    car.view = p.view;
    car.templateName = "Car";
    car.position = {p.car.position.x, p.car.position.y, p.car.position.z};
    SendReliable(p, msg::Encode(car));
    int64_t now = NowUs();
    p.nextSend = now + firstSendDelay_[static_cast<size_t>(&p - players_.data())];
    p.nextPing = now;  // the room client pings as soon as it is connected
    p.stage = Stage::Streaming;
    sh_.streaming.fetch_add(1);
  }

  void TakeRecords(const Room& room, WireReader& in) {
    int64_t now = NowUs();
    int64_t from = sh_.windowFrom.load(std::memory_order_relaxed),
            until = sh_.windowUntil.load(std::memory_order_relaxed);
    while (in.ok() && !in.AtEnd()) {
      msg::StreamRecord rec = msg::StreamRecord::Read(in);
      if (!in.ok()) break;
      uint32_t seq = rec.seq;
      uint32_t actor = rec.view / NetLimits::kViewsPerActor;
      if (actor < 1 || actor > kRoomSize) continue;
      int sender = room.byActor[actor];
      if (sender < 0) continue;
      const Player::Sent& s = players_[static_cast<size_t>(sender)].sent[seq % 64];
      if (s.seq != seq || s.at < from || s.at >= until) continue;
      int64_t delay = now - s.at;
      if (delay <= kCutoffUs) {
        ++hist_[static_cast<size_t>(std::max<int64_t>(0, delay) / kBucketUs)];
        ++onTime_;
      } else {
        ++late_;
      }
    }
  }

  Shared& sh_;
  std::vector<Room> rooms_;
  std::vector<Player> players_;
  std::vector<int64_t> firstSendDelay_;
  std::vector<Host> hosts_;
  std::vector<uint64_t> hist_;
  uint64_t onTime_ = 0, late_ = 0;
  bool cpuStarted_ = false, cpuEnded_ = false;
  double cpuStart_ = 0, cpuEnd_ = 0;
};

// The delay below which a share q of every expected delivery arrived; past the cutoff
// when the late and lost ones make up more than 1 - q.
double Percentile(const std::vector<uint64_t>& hist, uint64_t expected, double q, bool* past) {
  auto rank = static_cast<uint64_t>(std::ceil(q * static_cast<double>(expected)));
  uint64_t seen = 0;
  for (size_t b = 0; b < hist.size(); ++b) {
    seen += hist[b];
    if (seen >= rank && rank > 0) {
      if (past) *past = false;
      return (static_cast<double>(b) + 0.5) * kBucketUs / 1000.0;
    }
  }
  if (past) *past = true;
  return LoadGenerator::kLateCutoffMs;
}

}  // namespace

LoadResult LoadGenerator::Run(const LoadPlan& plan, const std::function<void()>& atWindowStart,
                              const std::function<void()>& atWindowEnd) {
  LoadResult result;
  if (!EnetRuntime::Ensure()) {
    result.error = "could not initialise ENet";
    return result;
  }
  Shared sh;
  sh.plan = &plan;
  sh.nodeHalfOpen = std::make_unique<std::atomic<int>[]>(plan.nodePorts.size());
  int rooms = plan.roomsPerNode * static_cast<int>(plan.nodePorts.size());
  result.players = rooms * kRoomSize;
  int threads = std::clamp(plan.threads, 1, std::max(1, rooms));
  std::vector<std::unique_ptr<Worker>> workers;
  uint32_t address = plan.firstHostAddress;
  for (int t = 0; t < threads; ++t) {
    int first = rooms * t / threads, last = rooms * (t + 1) / threads;
    workers.push_back(std::make_unique<Worker>(sh, first, last, address));
    address += static_cast<uint32_t>(workers.back()->hostCount()) + 1;
    result.hosts += static_cast<int>(workers.back()->hostCount());
  }
  std::vector<std::thread> running;
  if (!sh.failed)
    for (auto& w : workers) running.emplace_back([p = w.get()] { p->Run(); });

  int64_t start = NowUs();
  int64_t joinDeadline = start + static_cast<int64_t>(plan.joinTimeoutSeconds * 1e6);
  while (!sh.failed && sh.streaming.load() < result.players && NowUs() < joinDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  result.joinSeconds = static_cast<double>(NowUs() - start) / 1e6;
  result.reconnects = sh.reconnects.load();
  bool seated = !sh.failed && sh.streaming.load() == result.players;
  if (seated) {
    int64_t from = NowUs() + static_cast<int64_t>(plan.warmupSeconds * 1e6);
    int64_t until = from + static_cast<int64_t>(plan.measureSeconds * 1e6);
    sh.windowUntil = until;
    sh.windowFrom = from;
    SleepUntil(from);
    atWindowStart();
    SleepUntil(until);
    atWindowEnd();
    result.windowSeconds = static_cast<double>(until - from) / 1e6;
    SleepUntil(until + kCutoffUs + 50000);  // what arrives after this is lost
  } else if (!sh.failed) {
    std::string who;
    for (auto& w : workers)
      if (who = w->FirstWaiting(); !who.empty()) break;
    sh.Fail(std::to_string(sh.streaming.load()) + " of " + std::to_string(result.players) +
            " players seated and streaming after " + std::to_string(static_cast<int>(plan.joinTimeoutSeconds)) +
            " s; " + who);
  }
  sh.stop = true;
  for (auto& t : running) t.join();
  if (sh.failed) {
    result.error = sh.error;
    result.refused = sh.refused;
    return result;
  }

  std::vector<uint64_t> hist(kBuckets, 0);
  for (auto& w : workers) {
    for (size_t b = 0; b < kBuckets; ++b) hist[b] += w->histogram()[b];
    result.expected += w->Expected();
    result.onTime += w->onTime();
    result.late += w->late();
    result.generatorCpuSeconds += w->cpuInWindow();
    result.busiestThreadShare = std::max(result.busiestThreadShare, w->cpuInWindow() / result.windowSeconds);
  }
  result.lost = result.expected - std::min(result.expected, result.onTime + result.late);
  result.p50Ms = Percentile(hist, result.expected, 0.50, nullptr);
  result.p99Ms = Percentile(hist, result.expected, 0.99, &result.p99PastCutoff);
  result.ok = true;
  return result;
}

}  // namespace trelvona
