#include "server/server_host.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"
#include "server/service_log.h"
#include "server/stream_datagrams.h"

namespace trelvona {

ServerHost::ServerHost(ServerConfig config) : config_(std::move(config)), core_(config_, *this), handshakes_(config_) {
  epoch_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ServerHost::~ServerHost() {
  if (directory_) {
    core_.rooms().SetDirectory(nullptr);
    core_.chat().SetDirectory(nullptr);
  }
  directory_.reset();
  if (!host_) return;
  for (size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].data) enet_peer_disconnect_now(&host_->peers[i], 0);
  fastPath_.Stop();
  enet_host_destroy(host_);
}

double ServerHost::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - epoch_;
}

bool ServerHost::Open(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!EnetRuntime::Ensure()) return fail("could not initialise ENet");
  size_t peers = std::min<size_t>(config_.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  std::string host = config_.host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in6_addr ipv6{};
  bool ipv6Socket = inet_pton(AF_INET6, host.c_str(), &ipv6) == 1;
  if (ipv6Socket) {
    // ENet's sockets are IPv4; the host gets an IPv6 one in place of its own, which the
    // socket layer (socket_batch) speaks for it.
    host_ = enet_host_create(nullptr, peers, kChannelCount, 0, 0);
    if (!host_) return fail("could not create the ENet host");
    if (std::string why = ListenIpv6(ipv6); !why.empty()) {
      enet_host_destroy(host_);
      host_ = nullptr;
      return fail(why);
    }
  } else {
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0)
      return fail("unknown host address \"" + config_.host + "\"");
    address.port = config_.port;
    host_ = enet_host_create(&address, peers, kChannelCount, 0, 0);
  }
  if (!host_)
    return fail("could not listen on " + config_.host + ":" + std::to_string(config_.port) + " (port in use?)");
  host_->maximumPacketSize = config_.maxPacketSize;
  host_->maximumWaitingData = config_.maxWaitingData;
  host_->duplicatePeers = std::max<size_t>(1, config_.peersPerAddress);
  SizeSocketBuffers();
  fastPath_.Start(host_, config_.fastPath, ipv6Socket, &ServerHost::TakeStream, this);
  toEnetInDrain_.assign(host_->peerCount, 0);
  ENetAddress bound{};
  if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
  if (!config_.redis.empty()) {
    std::string advertise = config_.advertise.empty() ? config_.host + ":" + std::to_string(port_) : config_.advertise;
    directory_ = std::make_unique<NodeDirectory>(config_.redis, advertise, 3.0, config_.seatReservationSeconds);
    core_.rooms().SetDirectory(directory_.get());
    core_.chat().SetDirectory(directory_.get());
    UpdateDirectory(Now());
  }
  // Ticks fall on whole multiples of the tick length, which number them for the rooms.
  double rate = std::max(1, config_.tickRate);
  nextTick_ = std::ceil(Now() * rate) / rate;
  return true;
}

std::string ServerHost::ListenIpv6(const in6_addr& address) {
  int fd = socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd < 0) return std::string("could not open an IPv6 socket: ") + std::strerror(errno);
  // "::" takes IPv4 clients too, as mapped addresses; any other address only its own family.
  int v6only = IN6_IS_ADDR_UNSPECIFIED(&address) ? 0 : 1;
  int on = 1;
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in6 bind6{};
  bind6.sin6_family = AF_INET6;
  bind6.sin6_addr = address;
  bind6.sin6_port = htons(config_.port);
  std::string why;
  if (bind(fd, reinterpret_cast<sockaddr*>(&bind6), sizeof bind6) != 0)
    why = "could not listen on [" + config_.host + "]:" + std::to_string(config_.port) + ": " + std::strerror(errno);
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || dup2(fd, host_->socket) < 0)
    why = std::string("could not set up the IPv6 socket: ") + std::strerror(errno);
  close(fd);
  return why;
}

void ServerHost::SizeSocketBuffers() {
  if (config_.socketBufferBytes == 0) return;
  // A tick's worth of datagrams waits in the socket between reads; the kernel caps the
  // size at net.core.rmem_max, and a smaller buffer drops records under load.
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, static_cast<int>(config_.socketBufferBytes));
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, static_cast<int>(config_.socketBufferBytes));
  int granted = 0;
  if (enet_socket_get_option(host_->socket, ENET_SOCKOPT_RCVBUF, &granted) == 0 &&
      static_cast<size_t>(granted) < config_.socketBufferBytes)
    ServiceLog::Warning("server: socket receive buffer is " + std::to_string(granted) + " bytes, asked for " +
                        std::to_string(config_.socketBufferBytes) + " (raise net.core.rmem_max for many players)");
}

bool ServerHost::AdmitConnect(uint32_t address, double now) {
  if (connectWindows_.size() > 65536) connectWindows_.clear();  // a spoofing flood must not grow this
  Window& w = connectWindows_[address];
  if (now - w.start >= 1.0) {
    w.start = now;
    w.count = 0;
  }
  return ++w.count <= config_.connectsPerSecondPerAddress;
}

void ServerHost::Handle(void* raw, double now) {
  auto& ev = *static_cast<ENetEvent*>(raw);
  switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (!AdmitConnect(ev.peer->address.host, now)) {
        if (++connectRateRefused_ <= 20 || connectRateRefused_ % 1000 == 0)
          ServiceLog::Warning("server: too many connections per second from one address, refused (" +
                              std::to_string(connectRateRefused_) + " so far)");
        enet_peer_disconnect_now(ev.peer, 0);
        return;
      }
      ClientId id = NewClientId(ev.peer);
      ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      ++connections_;
      // Clients stream several datagrams a second and ping the server themselves; the
      // server's own pings only have to notice a silent client.
      enet_peer_ping_interval(ev.peer, config_.pingIntervalMs);
      core_.OnConnect(id, now, ev.peer->address.host);
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      auto id = static_cast<ClientId>(reinterpret_cast<uintptr_t>(ev.peer->data));
      if (id != 0) core_.OnReceive(id, ev.packet->data, ev.packet->dataLength, ev.channelID, now);
      enet_packet_destroy(ev.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      auto id = static_cast<ClientId>(reinterpret_cast<uintptr_t>(ev.peer->data));
      ev.peer->data = nullptr;
      if (id == 0) return;
      --connections_;
      core_.OnDisconnect(id, now);
      break;
    }
    case ENET_EVENT_TYPE_NONE: break;
  }
}

void ServerHost::Drain() {
  drainNow_ = Now();
  ++drain_;
  uint64_t emptyReadsBefore = fastPath_.EmptyReads();
  ENetEvent ev;
  // Each service call passes over every peer twice; with the stream taken as it is read,
  // one call reads the whole socket, and the events it leaves are dispatched without
  // another. Only a read that stopped short of an empty socket (ENet reads up to 256
  // datagrams of its own per call) needs the next call.
  while (enet_host_service(host_, &ev, 0) > 0) {
    do Handle(&ev, Now());
    while (enet_host_check_events(host_, &ev) > 0);
    if (fastPath_.EmptyReads() != emptyReadsBefore && !fastPath_.HasReadAhead()) break;
  }
  if (handshakes_.AdmittedSinceScan()) handshakes_.Scan(*host_, Now());
  CollectTraffic();
}

bool ServerHost::TakeStream(void* self, uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size) {
  return static_cast<ServerHost*>(self)->TakeStream(fromHost, fromPort, data, size);
}

bool ServerHost::TakeStream(uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size) {
  // A handshake past the limits is taken, so ENet never gives it a slot.
  if (HandshakeGuard::StartsHandshake(data, size))
    return !handshakes_.Admit(*host_, fromHost, fromPort, data, size, drainNow_);
  int slot = StreamDatagrams::SlotOf(data, size);
  if (slot < 0 || static_cast<size_t>(slot) >= toEnetInDrain_.size()) return false;
  uint64_t& toEnet = toEnetInDrain_[static_cast<size_t>(slot)];
  StreamDatagrams::Incoming in;
  if (toEnet == drain_ || !StreamDatagrams::Read(*host_, fromHost, fromPort, {data, size}, kStreamChannel, &in) ||
      !in.peer->data) {
    toEnet = drain_;
    return false;
  }
  ++traffic_.streamIn;
  auto id = static_cast<ClientId>(reinterpret_cast<uintptr_t>(in.peer->data));
  core_.OnReceive(id, in.payload.data(), in.payload.size(), kStreamChannel, drainNow_);
  return true;
}

void ServerHost::CollectTraffic() {
  // ENet's own counters are 32 bits; move them into ours before they wrap.
  traffic_.datagramsIn += host_->totalReceivedPackets;
  traffic_.datagramsOut += host_->totalSentPackets;
  traffic_.bytesIn += host_->totalReceivedData;
  traffic_.bytesOut += host_->totalSentData;
  host_->totalReceivedPackets = host_->totalSentPackets = host_->totalReceivedData = host_->totalSentData = 0;
  traffic_.socketCalls = fastPath_.SocketCalls();
}

bool ServerHost::Busy() const { return connections_ >= config_.tickBatchingPeers; }

ClientId ServerHost::NewClientId(_ENetPeer* peer) {
  auto slot = static_cast<size_t>(peer - host_->peers);
  if (generations_.size() <= slot) generations_.resize(host_->peerCount, 0);
  // Generations wrap after a million connections through one slot; 0 is never used, so
  // no id is 0.
  uint32_t& generation = generations_[slot];
  generation = generation % kMaxGeneration + 1;
  return (generation << kSlotBits) | static_cast<ClientId>(slot);
}

_ENetPeer* ServerHost::PeerOf(ClientId client) const {
  size_t slot = client & ((1u << kSlotBits) - 1);
  if (slot >= host_->peerCount) return nullptr;
  ENetPeer* peer = &host_->peers[slot];
  return peer->data == reinterpret_cast<void*>(static_cast<uintptr_t>(client)) ? peer : nullptr;
}

void ServerHost::Poll(int maxWaitMs) {
  if (!host_) return;
  double interval = 1.0 / std::max(1, config_.tickRate);
  double now = Now();
  // Up to the tick, or the moment a room's round must go out though incomplete.
  double due = std::min(nextTick_, core_.rooms().NextRoundDue());
  if (Busy()) {
    // Every ENet service call walks all peer slots, so with many connections reads keep
    // a gap between them, in which the datagrams gather in the socket.
    double gapEnds = std::min(lastRead_ + config_.readGapMs / 1000.0, due);
    double sleep = std::min(maxWaitMs / 1000.0, gapEnds - now);
    if (sleep > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
      now = Now();
      if (now < gapEnds) return;
    }
  }
  double wait = std::min(maxWaitMs / 1000.0, due - now);
  if (wait > 0 && !fastPath_.HasReadAhead()) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(host_->socket, &condition, static_cast<enet_uint32>(std::ceil(wait * 1000)));
  }
  Drain();
  lastRead_ = drainNow_;
  now = Now();
  core_.Pump(now);
  if (now < nextTick_) {
    // The relays and the replies to what was read go in one flush, as the next service
    // call would have sent the replies.
    core_.RelayBetweenTicks(now);
    Flush();
    return;
  }
  // The rooms' clocks run on the ticks' due times, so a late tick does not shift them.
  core_.Tick(nextTick_);
  if (handshakes_.UnderWay() > 0) handshakes_.Scan(*host_, now);
  // IPv6 numbers of addresses with no peer go back before the table runs out.
  if (SocketBatch::Ipv6Numbered(host_->socket) > SocketBatch::kMaxIpv6Peers / 2) ForgetUnheldIpv6();
  if (now >= nextPublish_) PublishMetrics(now);
  UpdateDirectory(now);
  nextTick_ += interval;
  // Behind: each missed tick relays rooms of its own, so they run at once rather than
  // leave those rooms a whole room tick late; only past a whole room tick behind are
  // ticks skipped, on the grid so the rooms' clocks hold.
  double roomTick = interval * config_.RoomTickSlots();
  if (now - nextTick_ > roomTick) nextTick_ += interval * std::floor((now - nextTick_) / interval);
  Flush();
  CollectTraffic();
}

void ServerHost::FlushEnet() {
  if (enetQueued_) enet_host_flush(host_);
  enetQueued_ = false;
}

void ServerHost::Flush() {
  FlushEnet();
  fastPath_.Flush();
}

void ServerHost::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) Poll(5);
}

void ServerHost::Send(ClientId client, std::span<const uint8_t> bytes, bool reliable) {
  ENetPeer* peer = PeerOf(client);
  if (!peer) return;
  // What ENet holds goes to the socket first: a relay may follow a message it depends on
  // (the object its records belong to).
  if (!reliable && enetQueued_) FlushEnet();
  if (!reliable && fastPath_.Send(*peer, kStreamChannel, bytes)) {
    ++traffic_.streamOut;
    return;
  }
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) return;
  if (enet_peer_send(peer, reliable ? kReliableChannel : kStreamChannel, p) != 0) enet_packet_destroy(p);
  enetQueued_ = true;
}

void ServerHost::Kick(ClientId client) {
  if (ENetPeer* peer = PeerOf(client)) enet_peer_disconnect_later(peer, 0);
  enetQueued_ = true;
}

}  // namespace trelvona

namespace trelvona {

ServerMetrics ServerHost::Metrics(double now) {
  RoomService& rooms = core_.rooms();
  ServerCounters& counters = core_.counters();
  ServerMetrics m;
  m.uptimeSeconds = now;
  m.draining = rooms.draining();
  m.rooms = rooms.RoomCount();
  m.players = rooms.ActivePlayers();
  m.keptSeats = rooms.KeptSeats();
  m.connections = connections_;
  m.handshakesUnderWay = handshakes_.UnderWay();
  m.chatChannels = core_.chat().ChannelCount();
  m.datagramsIn = traffic_.datagramsIn;
  m.datagramsOut = traffic_.datagramsOut;
  m.bytesIn = traffic_.bytesIn;
  m.bytesOut = traffic_.bytesOut;
  m.recordsIn = rooms.stats().recordsIn;
  m.recordsRelayed = rooms.stats().recordsRelayed;
  m.streamPackets = rooms.stats().streamPackets;
  m.refusals = counters.refusals;
  m.drops = counters.drops;
  m.drops["stale_record"] = rooms.stats().staleDropped;
  m.drops["handshake_over_limit"] = handshakes_.refused();
  m.drops["handshake_timeout"] = handshakes_.timedOut();
  m.drops["handshake_evicted"] = handshakes_.evicted();
  m.drops["connect_rate"] = connectRateRefused_;
  m.drops["socket"] = fastPath_.Dropped();
  m.relayDelayP50 = counters.relayDelay.Percentile(0.5);
  m.relayDelayP99 = counters.relayDelay.Percentile(0.99);
  m.relayDelayCount = counters.relayDelay.Total();
  return m;
}

void ServerHost::PublishMetrics(double now) {
  nextPublish_ = now + 0.5;
  ServerMetrics m = Metrics(now);
  std::lock_guard lock(metricsMutex_);
  published_ = std::move(m);
}

ServerMetrics ServerHost::PublishedMetrics() const {
  std::lock_guard lock(metricsMutex_);
  return published_;
}

void ServerHost::Drain(const std::atomic<bool>& hurry) {
  if (!host_) return;
  double until = Now() + config_.drainSeconds;
  core_.rooms().Drain(config_.drainSeconds);
  PublishMetrics(Now());
  ServiceLog::Warning("server: shutting down; no new joins, rooms have " +
                      std::to_string(static_cast<int>(config_.drainSeconds)) + " s");
  while (!hurry.load(std::memory_order_relaxed) && Now() < until && core_.rooms().ActivePlayers() > 0) Poll(5);
  CloseAll();
}

void ServerHost::CloseAll() {
  for (size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect(&host_->peers[i], 0);
  enetQueued_ = true;
  Flush();
  // The goodbyes are acknowledged within a round trip; a client that does not answer
  // is dropped when the host goes.
  double until = Now() + 1.0;
  while (connections_ > 0 && Now() < until) Poll(5);
  Flush();
}

}  // namespace trelvona

namespace trelvona {

void ServerHost::UpdateDirectory(double now) {
  if (!directory_ || !directory_->Due(now)) return;
  std::vector<NodeDirectory::Change> changes;
  directory_->Update(now, core_.rooms().ListedRooms(), &changes);
  core_.rooms().ShowDirectoryChanges(changes);
  core_.chat().OnDeliveries(directory_->TakeDeliveries());
}

void ServerHost::ForgetUnheldIpv6() {
  std::vector<uint32_t> held;
  for (size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) held.push_back(host_->peers[i].address.host);
  SocketBatch::ForgetIpv6Except(host_->socket, held);
}

}  // namespace trelvona
