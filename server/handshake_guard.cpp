#include "server/handshake_guard.h"

#include <enet/enet.h>

namespace trelvona {

bool HandshakeGuard::StartsHandshake(const uint8_t* data, size_t size) {
  if (size < 4) return false;
  uint16_t peerId = static_cast<uint16_t>((data[0] << 8) | data[1]) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  return peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

void HandshakeGuard::Forget(PeerAddress address) {
  auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return;
  if (--it->second == 0) byAddress_.erase(it);
  if (total_ > 0) --total_;
}

bool HandshakeGuard::Admit(ENetHost& host, PeerAddress from, double now) {
  (void)now;
  auto it = byAddress_.find(from);
  if (it != byAddress_.end() && it->second >= config_.halfOpenPerAddress) {
    ++refused_;
    return false;
  }
  if (total_ >= config_.halfOpenTotal && !EvictOldest(host)) {
    ++refused_;
    return false;
  }
  ++byAddress_[from];
  ++total_;
  admittedSinceScan_ = true;
  return true;
}

bool HandshakeGuard::EvictOldest(ENetHost& host) {
  ENetPeer* oldest = nullptr;
  double oldestSince = 0;
  for (size_t i = 0; i < host.peerCount && i < since_.size(); ++i) {
    ENetPeer& p = host.peers[i];
    if (p.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || since_[i] == 0) continue;
    if (!oldest || since_[i] < oldestSince) {
      oldest = &p;
      oldestSince = since_[i];
    }
  }
  if (!oldest) return false;  // every one came in this read; the next scan counts them
  since_[static_cast<size_t>(oldest - host.peers)] = 0;
  Forget(oldest->address.host);
  enet_peer_reset(oldest);
  ++evicted_;
  return true;
}

void HandshakeGuard::Scan(ENetHost& host, double now) {
  since_.resize(host.peerCount, 0);
  byAddress_.clear();
  total_ = 0;
  admittedSinceScan_ = false;
  for (size_t i = 0; i < host.peerCount; ++i) {
    ENetPeer& p = host.peers[i];
    if (p.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      since_[i] = 0;
      continue;
    }
    if (since_[i] == 0) since_[i] = now;
    if (now - since_[i] > config_.handshakeTimeoutSeconds) {
      since_[i] = 0;
      enet_peer_reset(&p);
      ++timedOut_;
      continue;
    }
    ++byAddress_[p.address.host];
    ++total_;
  }
}

}  // namespace trelvona
