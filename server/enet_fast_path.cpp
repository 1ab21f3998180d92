/*
 * Decides in Start how an ENet host's socket is driven and then routes each call by that choice.
 * on_ lets stream packets bypass ENet, and adopted_ means SocketBatch handles the socket; on_
 * implies adopted_, but an IPv6 socket is adopted even without on_. When nothing is adopted, the
 * counters read 0 and Flush does nothing, so callers need not ask which path is active.
 */
#include "server/enet_fast_path.h"

#include <enet/enet.h>

#include "server/service_log.h"
#include "server/stream_datagrams.h"

namespace trelvona {

// Checks the header's hand-written constant against ENet's own encoding.
static_assert(EnetFastPath::kWrittenFor == ENET_VERSION_CREATE(1, 3, 17));

// Asked at run time, since the linked library may differ from the headers compiled against.
uint32_t EnetFastPath::LinkedVersion() { return enet_linked_version(); }

std::string EnetFastPath::VersionText(uint32_t v) {
  return std::to_string(ENET_VERSION_GET_MAJOR(v)) + "." + std::to_string(ENET_VERSION_GET_MINOR(v)) + "." +
         std::to_string(ENET_VERSION_GET_PATCH(v));
}

bool EnetFastPath::Supports(uint32_t version, std::string* why) {
  // Peer and channel layouts and sequence rules change between releases, patch releases
  // included, so only the very release will do.
  if (version == kWrittenFor) return true;
  if (why)
    *why = "ENet " + VersionText(version) + " is linked, the fast path is written for ENet " + VersionText(kWrittenFor);
  return false;
}

void EnetFastPath::Start(ENetHost* host, bool wanted, bool ipv6Socket, SocketBatch::Taker taker, void* context) {
  host_ = host;
  std::string why;
  // Supports runs only when the fast path is wanted, so why is filled whenever the warning needs
  // it.
  on_ = wanted && Supports(LinkedVersion(), &why);
  if (wanted && !on_) ServiceLog::Warning("server: " + why + "; using plain ENet");
  adopted_ = on_ || ipv6Socket;
  if (adopted_) SocketBatch::Adopt(host_->socket, on_ ? taker : nullptr, context);
}

void EnetFastPath::Stop() {
  if (adopted_) SocketBatch::Release(host_->socket);
  // With both flags cleared, a second Stop does nothing and Send returns false.
  on_ = adopted_ = false;
}

void EnetFastPath::Flush() {
  if (adopted_) SocketBatch::Flush(host_->socket);
}

bool EnetFastPath::HasReadAhead() const { return adopted_ && SocketBatch::HasReadAhead(host_->socket); }

uint64_t EnetFastPath::EmptyReads() const { return adopted_ ? SocketBatch::CountersOf(host_->socket).emptyReads : 0; }

uint64_t EnetFastPath::SocketCalls() const {
  if (!adopted_) return 0;
  SocketBatch::Counters c = SocketBatch::CountersOf(host_->socket);
  return c.receiveCalls + c.sendCalls;
}

uint64_t EnetFastPath::Dropped() const { return adopted_ ? SocketBatch::CountersOf(host_->socket).dropped : 0; }

bool EnetFastPath::Send(ENetPeer& peer, uint8_t channel, std::span<const uint8_t> payload) {
  return on_ && StreamDatagrams::Send(*host_, peer, channel, payload);
}

}  // namespace trelvona
