#pragma once
// The operator's HTTP endpoint on its own thread: GET /metrics gives the service's
// figures in the Prometheus text format, GET /healthz answers 200 "ok" while the
// service takes players and 503 "draining" while it shuts down.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "server/server_metrics.h"

namespace httplib {
class Server;
}

namespace trelvona {

class MetricsEndpoint {
 public:
  using Source = std::function<ServerMetrics()>;
  explicit MetricsEndpoint(Source source);
  ~MetricsEndpoint();
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

  // Port 0 picks a free one; false (with the reason) when it cannot listen.
  bool Start(const std::string& host, int port, std::string* error);
  int port() const { return port_; }

 private:
  Source source_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace trelvona
