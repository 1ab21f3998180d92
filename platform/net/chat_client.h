#pragma once
// The chat connection: a user id, channels with history, publishing, private messages
// and online status. Pump it once per frame with Service().
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/chat_channel.h"
#include "platform/net/chat_listener.h"

namespace trelvona {

class ClientTransport;

class ChatClient {
 public:
  static constexpr int kOnline = 2;  // status value for "online"

  explicit ChatClient(ChatListener* listener);
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // The chat speaks for a room connection: `chatToken` is the one that connection got
  // with its join (RoomClient::ChatToken), and the service gives the user id.
  bool Connect(const std::string& host, uint16_t port, const std::string& appVersion,
               const std::vector<uint8_t>& chatToken);
  void Disconnect();
  void Service();
  ChatState State() const { return state_; }
  bool CanChat() const { return state_ == ChatState::Connected; }
  // The user id the service gave; empty until connected.
  const std::string& UserId() const { return userId_; }
  const std::vector<uint8_t>& ChatToken() const { return token_; }

  // historyCount -1 asks for the service's default; lines with ids up to lastMessageId are skipped.
  bool Subscribe(const std::vector<std::string>& channels, int lastMessageId = 0, int historyCount = -1);
  bool Unsubscribe(const std::vector<std::string>& channels);
  bool PublishMessage(const std::string& channel, const std::string& message);
  bool SendPrivateMessage(const std::string& user, const std::string& message);
  bool SetOnlineStatus(int status, const std::string& message);
  // Friends' status changes (offline when they go) arrive as status updates, wherever
  // on the service the friends are; the current one comes at once for those online.
  bool AddFriends(const std::vector<std::string>& users);
  bool RemoveFriends(const std::vector<std::string>& users);
  const ChatChannel* TryGetChannel(const std::string& name) const;

 private:
  bool Ready(const char* what);
  void Handle(const std::vector<uint8_t>& bytes);
  void SetState(ChatState s);

  ChatListener* listener_;
  std::unique_ptr<ClientTransport> transport_;
  ChatState state_ = ChatState::Disconnected;
  std::string userId_, appVersion_;
  std::vector<uint8_t> token_;
  std::map<std::string, ChatChannel> channels_;
  bool disconnectPending_ = false;
};

}  // namespace trelvona
