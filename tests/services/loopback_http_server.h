#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 and a free port, for tests. Each connection gets
// one answer from the handler and is closed. In silent mode connections are accepted and
// never answered, which is what a hung server looks like to a client.
#include <atomic>
#include <functional>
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
  void Serve();
  void Answer(int fd);

  Handler handler_;
  bool silent_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
  std::vector<int> held_;  // silent mode: accepted, never answered
  std::thread thread_;
};

}  // namespace trelvona::testing
