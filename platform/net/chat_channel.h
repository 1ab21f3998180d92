#pragma once
// A subscribed chat channel as the chat client holds it.
#include <string>
#include <vector>

namespace trelvona {

class ChatChannel {
 public:
  explicit ChatChannel(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::string>& senders() const { return senders_; }
  const std::vector<std::string>& messages() const { return messages_; }
  int lastMessageId() const { return lastId_; }
  void Add(int id, std::string sender, std::string message);
  // One line per message, "sender: message", each ended by a line break.
  std::string ToStringMessages() const;

 private:
  std::string name_;
  std::vector<std::string> senders_, messages_;
  int lastId_ = 0;
};

}  // namespace trelvona
