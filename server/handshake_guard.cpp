/*
 * Limits unfinished handshakes by counting them between two looks at ENet's peer slots. Scan
 * rebuilds the counts and the known handshakes from the slots themselves. Admit then adds each new
 * CONNECT it lets through, because ENet has not stored it yet. So the counts are an estimate until
 * the next Scan replaces them.
 */
#include "server/handshake_guard.h"

#include <enet/enet.h>

#include <cstddef>
#include <cstring>

namespace trelvona {

bool HandshakeGuard::StartsHandshake(const uint8_t* data, size_t size) {
  if (size < 4) return false;
  // The masks take off the flag and session bits: bytes 8F FF give 0x8FFF, then 0x0FFF, the id of
  // a sender that has no slot yet.
  uint16_t peerId = static_cast<uint16_t>((data[0] << 8) | data[1]) &
                    ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  return peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

void HandshakeGuard::Forget(PeerAddress address) {
  auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return;
  if (--it->second == 0) byAddress_.erase(it);
  if (total_ > 0) --total_;
}

// Reads the first two bytes without a size check, so a datagram has to pass StartsHandshake before
// it comes here.
HandshakeGuard::Key HandshakeGuard::KeyOf(PeerAddress from, uint16_t fromPort, const uint8_t* data, size_t size) {
  Key key{from, fromPort, 0};
  bool sentTime = (data[0] << 8 | data[1]) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME;
  // Without the sent-time flag the header ends after the peer id, so the command starts at byte 2
  // instead of 4.
  size_t command = sentTime ? sizeof(ENetProtocolHeader) : offsetof(ENetProtocolHeader, sentTime);
  size_t at = command + offsetof(ENetProtocolConnect, connectID);
  if (size < at + sizeof(uint32_t) || (data[command] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
    return key;
  std::memcpy(&key.connectId, data + at, sizeof key.connectId);  // ENet keeps it as sent
  return key;
}

bool HandshakeGuard::Admit(ENetHost& host, PeerAddress from, uint16_t fromPort, const uint8_t* data, size_t size,
                           double now) {
  (void)now;
  Key key = KeyOf(from, fromPort, data, size);
  // Comes before the limits, so a repeat gets through even when its address has used up its share.
  if (key.connectId != 0 && known_.contains(key)) return true;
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
  if (key.connectId != 0) known_.insert(key);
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
  // enet_peer_reset clears the connect id, so the key has to be erased before it.
  known_.erase({oldest->address.host, oldest->address.port, oldest->connectID});
  enet_peer_reset(oldest);
  ++evicted_;
  return true;
}

void HandshakeGuard::Scan(ENetHost& host, double now) {
  since_.resize(host.peerCount, 0);
  byAddress_.clear();
  known_.clear();
  known_.reserve(host.peerCount);
  total_ = 0;
  admittedSinceScan_ = false;
  for (size_t i = 0; i < host.peerCount; ++i) {
    ENetPeer& p = host.peers[i];
    if (p.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      if (p.state != ENET_PEER_STATE_DISCONNECTED && p.state != ENET_PEER_STATE_CONNECTING)
        known_.insert({p.address.host, p.address.port, p.connectID});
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
    known_.insert({p.address.host, p.address.port, p.connectID});
    ++byAddress_[p.address.host];
    ++total_;
  }
}

}  // namespace trelvona
