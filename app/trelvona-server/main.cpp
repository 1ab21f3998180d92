// trelvona-server: the room and chat service on a UDP port.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app/trelvona-server/metrics_endpoint.h"
#include "app/trelvona-server/server_log.h"
#include "app/trelvona-server/server_options.h"
#include "server/server_host.h"

namespace {
std::atomic<bool> g_stop{false};
std::atomic<bool> g_hurry{false};
// The first signal drains the service; a second one closes it at once.
void OnSignal(int) {
  // exchange returns the value it replaces: the first signal finds false and sets only g_stop, a
  // later one finds true and sets g_hurry as well. The handler touches nothing but these atomics,
  // as a signal may interrupt the program anywhere.
  if (g_stop.exchange(true)) g_hurry = true;
}
}  // namespace

int main(int argc, char** argv) {
  trelvona::ServerOptions options;
  // Parse gives -1 to go on, so the 0 after --help ends the process here too, before a log or
  // socket is opened.
  if (int code = options.Parse(argc, argv); code >= 0) return code;
  trelvona::ServerLog log;
  std::string error;
  if (!log.Open(options.logFile, options.logLevel, &error)) {
    std::fprintf(stderr, "trelvona-server: %s\n", error.c_str());
    return 1;
  }
  trelvona::ServerHost host(options.service);
  if (!host.Open(&error)) {
    std::fprintf(stderr, "trelvona-server: %s\n", error.c_str());
    return 1;
  }
  // Declared after the host and so destroyed before it: the endpoint joins its thread while the
  // host its callback refers to still exists.
  std::unique_ptr<trelvona::MetricsEndpoint> metrics;
  if (options.metricsPort >= 0) {
    metrics = std::make_unique<trelvona::MetricsEndpoint>([&host] { return host.PublishedMetrics(); });
    if (!metrics->Start(options.metricsHost, options.metricsPort, &error)) {
      std::fprintf(stderr, "trelvona-server: %s\n", error.c_str());
      return 1;
    }
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  const auto& c = host.config();
  bool ipv6 = c.host.find(':') != std::string::npos;
  std::printf("trelvona-server listening on udp %s%s%s:%u (rooms and chat, %d ticks/s)\n", ipv6 ? "[" : "",
              c.host.c_str(), ipv6 ? "]" : "", host.port(), c.tickRate);
  if (metrics) std::printf("metrics on http://%s:%d/metrics\n", options.metricsHost.c_str(), metrics->port());
  // Stdout into a pipe or file is buffered; without the flush these lines could stay unseen for as
  // long as Run goes on.
  std::fflush(stdout);
  host.Run(g_stop);
  host.Drain(g_hurry);
  std::printf("trelvona-server stopped\n");
  return 0;
}
