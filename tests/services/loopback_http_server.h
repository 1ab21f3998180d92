#pragma once
// A small HTTP server on 127.0.0.1 and a free port, for tests: every GET and POST gets the
// handler's answer. In silent mode requests are read and never answered, which is what a
// hung server looks like to a client.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trelvona::testing {

struct HttpRequest {
  std::string method;
  std::string path;
  std::string body;
};

struct HttpAnswer {
  int status = 200;
  std::string body;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpRequest&)>;
  explicit LoopbackHttpServer(Handler handler, bool silent = false);
  ~LoopbackHttpServer();

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;
  std::vector<HttpRequest> Requests() const;

  // A port on which nothing listens: connections to it are refused.
  static int ClosedPort();

 private:
  struct Impl;  // keeps the HTTP library's header out of the tests that use this

  Handler handler_;
  bool silent_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
};

}  // namespace trelvona::testing
