/*
 * Runs a ServerHost on its own thread. Start opens the host on the caller's thread, so a failure
 * is returned directly, and then starts the polling loop, which copies its figures into atomics
 * for other threads to read. Stop joins the thread before it reads the final totals and destroys
 * the host, so the two threads never use it at once.
 */
#include "server/embedded_server.h"

#include <time.h>

#include "server/server_host.h"

namespace trelvona {
namespace {
double ThreadCpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
}  // namespace

EmbeddedServer::EmbeddedServer(ServerConfig config) : config_(std::move(config)) {}
EmbeddedServer::~EmbeddedServer() { Stop(); }

ServerConfig EmbeddedServer::LoopbackConfig() {
  ServerConfig c;
  c.host = "127.0.0.1";
  c.port = 0;
  c.socketBufferBytes = 0;  // a handful of players on loopback
  return c;
}

bool EmbeddedServer::Start(std::string* error) {
  if (running()) return true;
  host_ = std::make_unique<ServerHost>(config_);
  if (!host_->Open(error)) {
    host_.reset();
    return false;
  }
  port_ = host_->port();
  stop_ = false;
  thread_ = std::thread([this] {
    // Taken inside the thread, because this clock counts the calling thread's CPU time only.
    double start = ThreadCpuNow();
    while (!stop_.load(std::memory_order_relaxed)) {
      host_->Poll(5);
      liveCpu_.store(ThreadCpuNow() - start, std::memory_order_relaxed);
      liveRelayed_.store(host_->core().rooms().stats().recordsRelayed, std::memory_order_relaxed);
      const auto& t = host_->traffic();
      liveDatagramsIn_.store(t.datagramsIn, std::memory_order_relaxed);
      liveDatagramsOut_.store(t.datagramsOut, std::memory_order_relaxed);
      liveSocketCalls_.store(t.socketCalls, std::memory_order_relaxed);
      liveStreamIn_.store(t.streamIn, std::memory_order_relaxed);
      liveStreamOut_.store(t.streamOut, std::memory_order_relaxed);
    }
    // Needs no atomic: the join in Stop makes it visible to readers that come after.
    cpuSeconds_ = ThreadCpuNow() - start;
  });
  return true;
}

void EmbeddedServer::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  relayed_ = host_->core().rooms().stats().recordsRelayed;
  violations_ = host_->core().violations();
  host_.reset();
}

}  // namespace trelvona
