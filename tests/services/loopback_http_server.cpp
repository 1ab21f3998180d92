/*
 * Runs an httplib server on a thread of its own and returns from the constructor only once it is
 * running, so a test can send requests at once. Each GET or POST is first recorded under the
 * mutex, then either answered by the handler or, in silent mode, held until the destructor sets
 * stop_.
 */
#include "tests/services/loopback_http_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace trelvona::testing {

struct LoopbackHttpServer::Impl {
  httplib::Server server;
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler, bool silent)
    : handler_(std::move(handler)), silent_(silent), impl_(std::make_unique<Impl>()) {
  auto answer = [this](const httplib::Request& in, httplib::Response& out) {
    HttpRequest request{in.method, in.target, in.body};
    {
      // The lock covers only the recording; holding it through the handler or the silent wait
      // would block Requests() in the test thread.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    if (silent_) {
      // A hung server: the connection stays open and nothing comes back until shutdown.
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    HttpAnswer a = handler_(request);
    out.status = a.status;
    out.set_content(a.body, "text/plain");
  };
  impl_->server.Get(".*", answer);
  impl_->server.Post(".*", answer);
  // Binding happens before the thread starts, so port_ is fixed by the time Url() can be called.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Must come before the join: a silent handler leaves its loop only when stop_ is set, and the
  // server thread could not finish without that.
  stop_ = true;
  impl_->server.stop();
  thread_.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackHttpServer::ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // bound but never listened: nothing answers there
  return ntohs(addr.sin_port);
}

}  // namespace trelvona::testing
