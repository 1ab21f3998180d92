#pragma once
// The service on a UDP port through ENet, with the host's limits lowered to what the
// game needs: packet size, waiting data per peer, peers per address, and a cap on new
// connections per address per second.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/outbox.h"
#include "server/server_config.h"
#include "server/server_core.h"

struct _ENetHost;
struct _ENetPeer;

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
  ServerCore& core() { return core_; }
  size_t ConnectionCount() const { return peers_.size(); }
  // Datagrams and bytes through the socket, ENet's acknowledgements and pings included.
  struct Traffic {
    uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
    uint64_t socketCalls = 0;     // batched reads and writes (several datagrams each)
    uint64_t batchDropped = 0;    // oversized arrivals and sends the kernel refused
  };
  const Traffic& traffic() const { return traffic_; }

  void Send(ClientId client, std::span<const uint8_t> bytes, bool reliable) override;
  void Kick(ClientId client) override;

 private:
  double Now() const;
  void SizeSocketBuffers();
  bool Busy() const;
  void Drain();
  void Flush();
  void CollectTraffic();
  bool AdmitConnect(uint32_t address, double now);
  void Handle(void* event, double now);

  ServerConfig config_;
  ServerCore core_;
  _ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  ClientId nextClient_ = 1;
  std::unordered_map<ClientId, _ENetPeer*> peers_;
  struct Window {
    double start = 0;
    int count = 0;
  };
  std::unordered_map<uint32_t, Window> connectWindows_;
  double nextTick_ = 0;
  double epoch_ = 0;
  Traffic traffic_;
};

}  // namespace trelvona
