/*
 * Serves metrics and health over HTTP from a background thread. Start registers the handlers,
 * binds on the caller's thread so that a failure can be returned, and only then starts the
 * listening loop, which the destructor ends. Requests call source_ away from the caller's thread,
 * so it must stay callable from there until the destructor has joined.
 */
#include "app/trelvona-server/metrics_endpoint.h"

#include <httplib.h>

#include <chrono>

namespace trelvona {

MetricsEndpoint::MetricsEndpoint(Source source)
    : source_(std::move(source)), http_(std::make_unique<httplib::Server>()) {}

MetricsEndpoint::~MetricsEndpoint() {
  // No thread means Start was not called or failed; the wait for is_running below would then never
  // end.
  if (!thread_.joinable()) return;
  // A stop before the listening loop began would be lost, and the loop would never end.
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
  thread_.join();
}

bool MetricsEndpoint::Start(const std::string& host, int port, std::string* error) {
  http_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(source_().ToPrometheus(), "text/plain; version=0.0.4");
  });
  http_->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    bool draining = source_().draining;
    res.status = draining ? 503 : 200;
    res.set_content(draining ? "draining\n" : "ok\n", "text/plain");
  });
  // A bracketed address is bared for the bind: "[::1]" becomes "::1".
  std::string bindHost = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  port_ = port == 0 ? http_->bind_to_any_port(bindHost) : (http_->bind_to_port(bindHost, port) ? port : -1);
  if (port_ < 0) {
    if (error) *error = "could not listen for metrics on " + host + ":" + std::to_string(port);
    return false;
  }
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  return true;
}

}  // namespace trelvona
