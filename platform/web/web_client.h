#pragma once
// HTTP requests that never block a frame. Transfers run on one worker thread; their
// results wait in a queue until Pump(), called once per frame on the main thread, hands
// them to their callbacks. Callbacks therefore only ever run inside Pump().
//
// In scripted mode (headless runs) nothing goes to the network: each request is answered
// from the WebScript rules at the next Pump(). A request that no rule matches fails like
// an unreachable host (status 0, empty text, error "no scripted answer").
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/web_response.h"
#include "platform/web/web_script.h"

namespace trelvona {

class WebClient {
 public:
  using RequestId = std::uint64_t;
  using Callback = std::function<void(const WebResponse&)>;

  explicit WebClient(double timeoutSeconds = 10.0);
  ~WebClient();  // abandons transfers still running; their callbacks never run
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  RequestId Get(const std::string& url, Callback done);
  RequestId Post(const std::string& url, std::string body, std::string contentType, Callback done);
  // The request's callback will not run; the transfer itself may still finish.
  void Cancel(RequestId id);
  void Pump();
  // Requests whose callback has not run yet.
  std::size_t Pending() const { return callbacks_.size(); }

  void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }
  void SetScripted(bool scripted) { scripted_ = scripted; }
  bool Scripted() const { return scripted_; }
  WebScript& Script() { return script_; }

 private:
  struct Worker;
  RequestId Start(const std::string& url, bool post, std::string body, std::string contentType, Callback done);

  double timeoutSeconds_;
  bool scripted_ = false;
  WebScript script_;
  RequestId nextId_ = 1;
  std::map<RequestId, Callback> callbacks_;
  std::vector<std::pair<RequestId, WebResponse>> scriptedAnswers_;
  std::unique_ptr<Worker> worker_;  // started with the first real request
};

}  // namespace trelvona
