#pragma once
// A private virtual X display for the screenshot tests and the window benchmark: Xvfb
// picks a free display number itself (-displayfd), so parallel runs never collide.
#include <string>

namespace trelvona {

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts the server with one screen of the given size; false with the reason.
  bool Start(int width, int height, std::string& error);
  void Stop();
  // ":N" once started.
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace trelvona
