#pragma once
// The room and chat service on its own thread, for a game that hosts on loopback so
// two processes on one machine can meet without a separate server.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/server_config.h"

namespace trelvona {

class ServerHost;

class EmbeddedServer {
 public:
  // The default config listens on 127.0.0.1 on a free port.
  explicit EmbeddedServer(ServerConfig config = LoopbackConfig());
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  static ServerConfig LoopbackConfig();
  bool Start(std::string* error = nullptr);
  void Stop();
  bool running() const { return thread_.joinable(); }
  uint16_t port() const { return port_; }
  // Live figures for load measurements, updated by the server thread as it runs.
  double CpuSecondsSoFar() const { return liveCpu_.load(std::memory_order_relaxed); }
  uint64_t RecordsRelayedSoFar() const { return liveRelayed_.load(std::memory_order_relaxed); }
  uint64_t DatagramsInSoFar() const { return liveDatagramsIn_.load(std::memory_order_relaxed); }
  uint64_t DatagramsOutSoFar() const { return liveDatagramsOut_.load(std::memory_order_relaxed); }
  // recvmmsg and sendmmsg calls on the server's socket; 0 when its datagrams are not batched.
  uint64_t SocketCallsSoFar() const { return liveSocketCalls_.load(std::memory_order_relaxed); }
  // Of those datagrams, the stream's that bypassed ENet's queues, in and out.
  uint64_t StreamDatagramsInSoFar() const { return liveStreamIn_.load(std::memory_order_relaxed); }
  uint64_t StreamDatagramsOutSoFar() const { return liveStreamOut_.load(std::memory_order_relaxed); }
  // Figures of the last run, read after Stop.
  double ThreadCpuSeconds() const { return cpuSeconds_; }
  uint64_t RecordsRelayed() const { return relayed_; }
  uint64_t Violations() const { return violations_; }

 private:
  ServerConfig config_;
  std::unique_ptr<ServerHost> host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  uint16_t port_ = 0;
  double cpuSeconds_ = 0;
  uint64_t relayed_ = 0, violations_ = 0;
  std::atomic<double> liveCpu_{0};
  std::atomic<uint64_t> liveRelayed_{0};
  std::atomic<uint64_t> liveDatagramsIn_{0}, liveDatagramsOut_{0}, liveSocketCalls_{0};
  std::atomic<uint64_t> liveStreamIn_{0}, liveStreamOut_{0};
};

}  // namespace trelvona
