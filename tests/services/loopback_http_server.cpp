#include "tests/services/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace trelvona::testing {
namespace {

int BindLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler, bool silent)
    : handler_(std::move(handler)), silent_(silent) {
  listenFd_ = BindLoopback(port_);
  ::listen(listenFd_, 16);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop_ = true;
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listenFd_);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackHttpServer::ClosedPort() {
  int port = 0;
  int fd = BindLoopback(port);
  ::close(fd);  // bound but never listened: nothing answers there
  return port;
}

void LoopbackHttpServer::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    if (silent_) {
      held_.push_back(fd);
      continue;
    }
    Answer(fd);
    ::close(fd);
  }
}

void LoopbackHttpServer::Answer(int fd) {
  std::string data;
  size_t headerEnd = std::string::npos;
  size_t contentLength = 0;
  char buf[4096];
  // Bounded: a client that stops sending is given up on after ~2 s of silence.
  for (int idle = 0; idle < 100 && !stop_;) {
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) {
      ++idle;
      continue;
    }
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, static_cast<size_t>(n));
    if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
      std::string headers = data.substr(0, headerEnd);
      for (std::string key : {"Content-Length:", "content-length:"}) {
        size_t at = headers.find(key);
        if (at != std::string::npos) contentLength = std::strtoul(headers.c_str() + at + key.size(), nullptr, 10);
      }
    }
  }
  if (headerEnd == std::string::npos) return;
  HttpRequest request;
  size_t sp1 = data.find(' ');
  size_t sp2 = data.find(' ', sp1 + 1);
  request.method = data.substr(0, sp1);
  request.path = data.substr(sp1 + 1, sp2 - sp1 - 1);
  request.body = data.substr(headerEnd + 4, contentLength);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  HttpAnswer answer = handler_(request);
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                    std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
  ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
}

}  // namespace trelvona::testing
