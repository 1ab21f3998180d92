#pragma once
// Chat on its own connection: users by id, channels made on first subscribe with a
// bounded history, notices when users come and go, online status, private messages.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/outbox.h"
#include "server/server_config.h"

namespace trelvona {

class ChatService {
 public:
  using ViolationSink = std::function<void(ClientId, const std::string&)>;
  ChatService(const ServerConfig& config, Outbox& out, ViolationSink onViolation);

  void OnHello(ClientId client, std::string userId);
  void OnMessage(ClientId client, MsgType type, WireReader& in);
  void OnDisconnect(ClientId client);
  size_t ChannelCount() const { return channels_.size(); }

 private:
  struct Message {
    int32_t id;
    std::string sender, text;
  };
  struct Channel {
    std::set<ClientId> subscribers;
    std::deque<Message> history;
    int32_t nextId = 1;
  };
  struct User {
    std::string userId;
    std::set<std::string> channels;
    int32_t status = 0;
    std::string statusMessage;
  };

  void Send(ClientId to, const WireWriter& w) { out_.Send(to, {w.data(), w.size()}, true); }
  void Error(ClientId to, NetError code, const std::string& why);
  void Subscribe(ClientId client, User& u, const std::string& name, int32_t lastId, int32_t history);
  void Unsubscribe(ClientId client, User& u, const std::string& name, bool reply);
  void Publish(User& u, const std::string& channel, const std::string& text);

  const ServerConfig& config_;
  Outbox& out_;
  ViolationSink onViolation_;
  std::unordered_map<ClientId, User> users_;
  std::multimap<std::string, ClientId> byUserId_;
  std::map<std::string, Channel> channels_;
};

}  // namespace trelvona
