#pragma once
// The service on a UDP port through ENet, with the host's limits lowered to what the
// game needs: packet size, waiting data per peer, peers per address, and a cap on new
// connections per address per second.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/enet_fast_path.h"
#include "server/handshake_guard.h"
#include "server/node_directory.h"
#include "server/outbox.h"
#include "server/server_config.h"
#include "server/server_core.h"
#include "server/server_metrics.h"

struct _ENetHost;
struct _ENetPeer;
struct in6_addr;

namespace trelvona {

class ServerHost : public Outbox {
 public:
  explicit ServerHost(ServerConfig config);
  ~ServerHost() override;
  ServerHost(const ServerHost&) = delete;
  ServerHost& operator=(const ServerHost&) = delete;

  bool Open(std::string* error);
  uint16_t port() const { return port_; }
  const ServerConfig& config() const { return config_; }
  // Handles what arrived, waiting at most maxWaitMs, and runs the relay tick when due.
  void Poll(int maxWaitMs);
  void Run(const std::atomic<bool>& stop);
  // Stops taking joins and tells every client, serves the rooms until they are empty or
  // the config's drain time ran out (or `hurry` is set), then closes every connection.
  void Drain(const std::atomic<bool>& hurry);
  // The figures as of the last tick, safe to read from any thread.
  ServerMetrics PublishedMetrics() const;
  ServerCore& core() { return core_; }
  size_t ConnectionCount() const { return connections_; }
  bool FastPathOn() const { return fastPath_.on(); }
  const NodeDirectory* directory() const { return directory_.get(); }
  // Datagrams and bytes through the socket, ENet's acknowledgements and pings included.
  struct Traffic {
    uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
    uint64_t socketCalls = 0;  // batched reads and writes (several datagrams each)
    // Stream datagrams read and written by the host itself instead of through ENet's queues.
    uint64_t streamIn = 0, streamOut = 0;
  };
  const Traffic& traffic() const { return traffic_; }

  void Send(ClientId client, std::span<const uint8_t> bytes, bool reliable) override;
  void Kick(ClientId client) override;

 private:
  double Now() const;
  void SizeSocketBuffers();
  // Puts an IPv6 socket bound to the address under the host; an error text, or empty.
  std::string ListenIpv6(const ::in6_addr& address);
  bool Busy() const;
  void Drain();
  // ENet's queued packets into the socket batch (one pass over the peers), then the batch
  // onto the wire.
  void FlushEnet();
  void Flush();
  // The socket layer's taker: a lone stream packet from a connected client is handled as
  // it is read, unless an earlier datagram of the same client in this read went to ENet
  // (which hands it over only after the read), so each client's packets keep their order.
  static bool TakeStream(void* self, uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size);
  bool TakeStream(uint32_t fromHost, uint16_t fromPort, const uint8_t* data, size_t size);
  void CollectTraffic();
  ServerMetrics Metrics(double now);
  void PublishMetrics(double now);
  void CloseAll();
  void ForgetUnheldIpv6();
  bool AdmitConnect(uint32_t address, double now);
  void Handle(void* event, double now);
  // A client id names the peer's slot in the host and how many connections that slot
  // has had, so finding the peer of an id is an index, and an id of a connection that
  // ended never reaches the slot's next one.
  ClientId NewClientId(_ENetPeer* peer);
  _ENetPeer* PeerOf(ClientId client) const;
  static constexpr uint32_t kSlotBits = 12;  // ENet hosts have at most 4095 peers
  static constexpr uint32_t kMaxGeneration = (1u << (32 - kSlotBits)) - 1;

  ServerConfig config_;
  ServerCore core_;
  _ENetHost* host_ = nullptr;
  EnetFastPath fastPath_;
  std::unique_ptr<NodeDirectory> directory_;
  void UpdateDirectory(double now);
  uint16_t port_ = 0;
  std::vector<uint32_t> generations_;    // per peer slot
  std::vector<uint64_t> toEnetInDrain_;  // per peer slot: the last drain one of its datagrams went to ENet in
  uint64_t drain_ = 0;
  double drainNow_ = 0;
  bool enetQueued_ = false;  // ENet has packets to send that only a pass over the peers sends
  size_t connections_ = 0;
  struct Window {
    double start = 0;
    int count = 0;
  };
  std::unordered_map<uint32_t, Window> connectWindows_;
  double nextTick_ = 0;
  double lastRead_ = 0;  // when the last drain of the socket began
  double epoch_ = 0;
  Traffic traffic_;
  HandshakeGuard handshakes_;
  uint64_t connectRateRefused_ = 0;
  double nextPublish_ = 0;
  mutable std::mutex metricsMutex_;
  ServerMetrics published_;
};

}  // namespace trelvona
