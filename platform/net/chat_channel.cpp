#include "platform/net/chat_channel.h"

namespace trelvona {

void ChatChannel::Add(int id, std::string sender, std::string message) {
  // A history replay may overlap lines already shown; ids keep each line once.
  if (id <= lastId_) return;
  lastId_ = id;
  senders_.push_back(std::move(sender));
  messages_.push_back(std::move(message));
}

std::string ChatChannel::ToStringMessages() const {
  std::string out;
  for (size_t i = 0; i < messages_.size(); ++i) out += senders_[i] + ": " + messages_[i] + "\n";
  return out;
}

}  // namespace trelvona
