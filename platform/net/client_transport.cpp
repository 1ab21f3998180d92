#include "platform/net/client_transport.h"

#include <enet/enet.h>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {

struct ClientTransport::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  ~Impl() { Destroy(); }
  void Destroy() {
    if (host) enet_host_destroy(host);
    host = nullptr;
    peer = nullptr;
  }
};

ClientTransport::ClientTransport() : impl_(std::make_unique<Impl>()) {}
ClientTransport::~ClientTransport() { Close(); }

bool ClientTransport::open() const { return impl_->host != nullptr; }

bool ClientTransport::Connect(const std::string& host, uint16_t port, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    impl_->Destroy();
    return false;
  };
  Close();
  if (!EnetRuntime::Ensure()) return fail("could not initialise ENet");
  if (port == 0) return fail("port 0 is not a server port");
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0)
    return fail("unknown server address \"" + host + "\"");
  address.port = port;
  impl_->host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (!impl_->host) return fail("could not open a UDP socket");
  // Snapshots and room lists come as single reliable messages; bound them all the same.
  impl_->host->maximumPacketSize = 256 * 1024;
  impl_->host->maximumWaitingData = 1024 * 1024;
  impl_->peer = enet_host_connect(impl_->host, &address, kChannelCount, 0);
  if (!impl_->peer) return fail("could not start connecting to " + host + ":" + std::to_string(port));
  // Give up on an unreachable server after a few seconds rather than ENet's half minute.
  enet_peer_timeout(impl_->peer, 0, 3000, 8000);
  // The room client pings every few seconds itself and streams ten times a second, so
  // ENet's own keep-alive (every 500 ms by default) would only add datagrams at the server.
  enet_peer_ping_interval(impl_->peer, 5000);
  return true;
}

void ClientTransport::Close() {
  if (impl_->peer && connected_) {
    enet_peer_disconnect_now(impl_->peer, 0);
    enet_host_flush(impl_->host);
  }
  connected_ = false;
  impl_->Destroy();
}

namespace {

// ENet's packet throttle drops unreliable packets before they leave once the round trip
// grows, and a busy server's round trip does grow (it acknowledges on its reads). A car's
// record is already one small packet ten times a second that the next one replaces, so
// dropping it only makes the other players' copies jump. The throttle stays fully open.
// Set once connected: the handshake checks that the throttle settings it sent come back.
void KeepEveryRecord(ENetPeer& peer) {
  peer.packetThrottleDeceleration = 0;
  peer.packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
}

}  // namespace

bool ClientTransport::Poll(Event& event) {
  if (!impl_->host) return false;
  ENetEvent ev;
  int r = enet_host_service(impl_->host, &ev, 0);
  if (r <= 0) return false;
  event.data.clear();
  switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT:
      connected_ = true;
      KeepEveryRecord(*ev.peer);
      event.kind = EventKind::Connected;
      return true;
    case ENET_EVENT_TYPE_DISCONNECT:
      connected_ = false;
      event.kind = EventKind::Disconnected;
      impl_->peer = nullptr;
      return true;
    case ENET_EVENT_TYPE_RECEIVE:
      event.kind = EventKind::Received;
      event.reliable = ev.channelID == kReliableChannel;
      event.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
      stats_.CountIn(ev.packet->dataLength, event.reliable);
      enet_packet_destroy(ev.packet);
      return true;
    case ENET_EVENT_TYPE_NONE: return false;
  }
  return false;
}

bool ClientTransport::Send(const WireWriter& w, bool reliable) {
  if (!impl_->peer || !connected_) return false;
  ENetPacket* p = enet_packet_create(w.data(), w.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) return false;
  if (enet_peer_send(impl_->peer, reliable ? kReliableChannel : kStreamChannel, p) != 0) {
    enet_packet_destroy(p);
    return false;
  }
  stats_.CountOut(w.size(), reliable);
  return true;
}

void ClientTransport::Flush() {
  if (impl_->host) enet_host_flush(impl_->host);
}

int ClientTransport::RoundTripMs() const { return impl_->peer ? static_cast<int>(impl_->peer->roundTripTime) : 0; }

}  // namespace trelvona
