#include "server/server_host.h"

#include <enet/enet.h>

#include <chrono>

#include "platform/engine/log.h"
#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {

ServerHost::ServerHost(ServerConfig config) : config_(std::move(config)), core_(config_, *this) {
  epoch_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ServerHost::~ServerHost() {
  if (!host_) return;
  for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer, 0);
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
  ENetAddress bound{};
  if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
  nextTick_ = Now();
  return true;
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
      ClientId id = nextClient_++;
      ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      peers_[id] = ev.peer;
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
      peers_.erase(id);
      core_.OnDisconnect(id, now);
      break;
    }
    case ENET_EVENT_TYPE_NONE: break;
  }
}

void ServerHost::Poll(int maxWaitMs) {
  if (!host_) return;
  double now = Now();
  double interval = 1.0 / std::max(1, config_.tickRate);
  int wait = std::max(0, std::min(maxWaitMs, static_cast<int>((nextTick_ - now) * 1000)));
  ENetEvent ev;
  int r = enet_host_service(host_, &ev, static_cast<enet_uint32>(wait));
  while (r > 0) {
    Handle(&ev, Now());
    r = enet_host_service(host_, &ev, 0);
  }
  now = Now();
  if (now >= nextTick_) {
    core_.Tick(now);
    nextTick_ += interval;
    if (nextTick_ < now) nextTick_ = now + interval;  // behind: skip, never burst
    enet_host_flush(host_);
  }
}

void ServerHost::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) Poll(5);
}

void ServerHost::Send(ClientId client, std::span<const uint8_t> bytes, bool reliable) {
  auto it = peers_.find(client);
  if (it == peers_.end()) return;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) return;
  if (enet_peer_send(it->second, reliable ? kReliableChannel : kStreamChannel, p) != 0) enet_packet_destroy(p);
}

void ServerHost::Kick(ClientId client) {
  auto it = peers_.find(client);
  if (it != peers_.end()) enet_peer_disconnect_later(it->second, 0);
}

}  // namespace trelvona
