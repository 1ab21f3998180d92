#pragma once
// Handshakes that were started and not finished. ENet gives every CONNECT datagram a
// peer slot and keeps it for many seconds while it waits for the acknowledgement, so
// CONNECTs from forged addresses that never answer would fill every slot. The guard
// sees each CONNECT before ENet does: an address may have a few handshakes under way,
// the host a bounded number in all (a full host makes room by ending its oldest one),
// and a handshake that is not finished within the timeout gives its slot back. A real
// client answers within a round trip, so it gets in while a flood goes on. A client that
// hears nothing sends its CONNECT again (same address, port and connect id); ENet ignores
// the repeat, and so does the count: it is the same handshake, not another.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/outbox.h"
#include "server/server_config.h"

struct _ENetHost;

namespace trelvona {

class HandshakeGuard {
 public:
  explicit HandshakeGuard(const ServerConfig& config) : config_(config) {}

  // A datagram that would start a handshake (it names no peer slot).
  static bool StartsHandshake(const uint8_t* data, size_t size);
  // Whether ENet may see this CONNECT (`data`); may end the host's oldest handshake to make room.
  bool Admit(_ENetHost& host, PeerAddress from, uint16_t fromPort, const uint8_t* data, size_t size, double now);
  // Counts what ENet holds and ends the handshakes past their time; after every read
  // that admitted a CONNECT, and on every tick while any is under way.
  void Scan(_ENetHost& host, double now);
  bool AdmittedSinceScan() const { return admittedSinceScan_; }

  size_t UnderWay() const { return total_; }
  uint64_t refused() const { return refused_; }
  uint64_t timedOut() const { return timedOut_; }
  uint64_t evicted() const { return evicted_; }

 private:
  // A handshake as ENet tells one from another; connectId 0 when the datagram is cut short.
  struct Key {
    PeerAddress host;
    uint16_t port;
    uint32_t connectId;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()((uint64_t{k.host} << 32 | k.connectId) ^ (uint64_t{k.port} << 48));
    }
  };
  static Key KeyOf(PeerAddress from, uint16_t fromPort, const uint8_t* data, size_t size);
  bool EvictOldest(_ENetHost& host);
  void Forget(PeerAddress address);

  const ServerConfig& config_;
  std::vector<double> since_;  // per peer slot: when the scan first saw its handshake, 0: none
  std::unordered_map<PeerAddress, uint32_t> byAddress_;
  // Every handshake ENet holds or was let see since the last scan, finished ones too
  // (their client may not have heard so yet).
  std::unordered_set<Key, KeyHash> known_;
  size_t total_ = 0;
  bool admittedSinceScan_ = false;
  uint64_t refused_ = 0, timedOut_ = 0, evicted_ = 0;
};

}  // namespace trelvona
