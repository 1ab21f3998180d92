#include "server/server_host.h"

#include <enet/enet.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/engine/log.h"
#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"
#include "server/stream_datagrams.h"

namespace trelvona {

ServerHost::ServerHost(ServerConfig config) : config_(std::move(config)), core_(config_, *this) {
  epoch_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ServerHost::~ServerHost() {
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
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, config_.host.c_str()) != 0 && enet_address_set_host(&address, config_.host.c_str()) != 0)
    return fail("unknown host address \"" + config_.host + "\"");
  address.port = config_.port;
  size_t peers = std::min<size_t>(config_.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&address, peers, kChannelCount, 0, 0);
  if (!host_) return fail("could not listen on " + config_.host + ":" + std::to_string(config_.port) + " (port in use?)");
  host_->maximumPacketSize = config_.maxPacketSize;
  host_->maximumWaitingData = config_.maxWaitingData;
  host_->duplicatePeers = std::max<size_t>(1, config_.peersPerAddress);
  SizeSocketBuffers();
  fastPath_.Start(host_, config_.fastPath, &ServerHost::TakeStream, this);
  toEnetInDrain_.assign(host_->peerCount, 0);
  ENetAddress bound{};
  if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
  // Ticks fall on whole multiples of the tick length, which number them for the rooms.
  double rate = std::max(1, config_.tickRate);
  nextTick_ = std::ceil(Now() * rate) / rate;
  return true;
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
    Log::Warning("server: socket receive buffer is " + std::to_string(granted) + " bytes, asked for " +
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
        Log::Warning("server: too many connections per second from one address, refused");
        enet_peer_disconnect_now(ev.peer, 0);
        return;
      }
      ClientId id = NewClientId(ev.peer);
      ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      ++connections_;
      // Clients stream several datagrams a second and ping the server themselves; the
      // server's own pings only have to notice a silent client.
      enet_peer_ping_interval(ev.peer, config_.pingIntervalMs);
      core_.OnConnect(id, now);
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
  CollectTraffic();
}

bool ServerHost::TakeStream(void* self, uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size) {
  return static_cast<ServerHost*>(self)->TakeStream(fromHost, fromPort, data, size);
}

bool ServerHost::TakeStream(uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size) {
  int slot = StreamDatagrams::SlotOf(data, size);
  if (slot < 0 || static_cast<size_t>(slot) >= toEnetInDrain_.size()) return false;
  uint64_t& toEnet = toEnetInDrain_[static_cast<size_t>(slot)];
  StreamDatagrams::Incoming in;
  if (toEnet == drain_ || !StreamDatagrams::Read(*host_, fromHost, fromPort, {data, size}, kStreamChannel, &in) || !in.peer->data) {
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
  double untilTick = std::min(maxWaitMs / 1000.0, nextTick_ - now);
  if (Busy()) {
    // Every ENet service call walks all peer slots, so with many connections the
    // socket is read twice per relay tick instead of per datagram: halfway, so the
    // tick itself has only half a tick of datagrams to read before it relays, and at
    // the tick.
    double halfway = nextTick_ - interval / 2;
    double readAt = now < halfway ? halfway : nextTick_;
    double wait = std::min(maxWaitMs / 1000.0, readAt - now);
    if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      if (Now() < readAt) return;
    }
  } else if (untilTick > 0 && !fastPath_.HasReadAhead()) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(host_->socket, &condition, static_cast<enet_uint32>(std::ceil(untilTick * 1000)));
  }
  Drain();
  now = Now();
  if (now < nextTick_) {
    // The relays and the replies to what was read go in one flush, as the next service
    // call would have sent the replies.
    core_.RelayBetweenTicks(now);
    Flush();
    return;
  }
  // The rooms' clocks run on the ticks' due times, so a late tick does not shift them.
  core_.Tick(nextTick_);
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
