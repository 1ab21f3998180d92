#pragma once
// Events of the chat client, raised inside ChatClient::Service on the caller's thread.
#include <string>
#include <vector>

namespace trelvona {

enum class ChatDebugLevel { Off = 0, Error = 1, Warning = 2, Info = 3 };
enum class ChatState { Disconnected, Connecting, Connected };

class ChatListener {
 public:
  virtual ~ChatListener() = default;
  virtual void DebugReturn(ChatDebugLevel, const std::string&) {}
  virtual void OnConnected() {}
  virtual void OnDisconnected() {}
  virtual void OnChatStateChange(ChatState) {}
  virtual void OnGetMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                             const std::vector<std::string>& /*messages*/) {}
  virtual void OnPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                const std::string& /*channel*/) {}
  virtual void OnSubscribed(const std::vector<std::string>& /*channels*/, const std::vector<bool>& /*results*/) {}
  virtual void OnUnsubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void OnStatusUpdate(const std::string& /*user*/, int /*status*/, bool /*gotMessage*/,
                              const std::string& /*message*/) {}
  virtual void OnUserSubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
  virtual void OnUserUnsubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
};

}  // namespace trelvona
