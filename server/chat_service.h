#pragma once
// Chat on its own connection: users by id, channels made on first subscribe with a
// bounded history, notices when users come and go, online status, private messages.
// A chat connection stands for a room connection (the token it got with its join):
// its user id is that connection's nick name, unique among the users online, and it
// reads and writes only the channel of the room that connection sits in. Users follow
// friends' status (offline when they go). With a directory, user ids are unique across
// nodes, and private messages and friends' status reach users on any node.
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
#include "server/room_service.h"
#include "server/server_config.h"

namespace trelvona {

class ChatService {
 public:
  using ViolationSink = std::function<void(ClientId, const std::string&)>;
  ChatService(const ServerConfig& config, Outbox& out, RoomService& rooms, ServerCounters& counters,
              ViolationSink onViolation);

  // Refuses (and returns false for) a token no room connection holds.
  bool OnHello(ClientId client, const std::string& token);
  // The room connection left the room: its chat leaves the room's channel at once, and
  // may still say goodbye there with one line within a few seconds.
  void OnSeatLost(ClientId roomClient, const std::string& room, double now);
  void OnMessage(ClientId client, MsgType type, WireReader& in, double now);
  void OnDisconnect(ClientId client);
  size_t ChannelCount() const { return channels_.size(); }
  void SetDirectory(NodeDirectory* directory) { directory_ = directory; }
  // Private messages and status changes that other nodes sent this node's users.
  void OnDeliveries(const std::vector<NodeDirectory::Delivery>& deliveries);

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
    ClientId roomClient = 0;
    std::set<std::string> channels;
    std::set<std::string> friends;
    int32_t status = 0;
    std::string statusMessage;
    std::string farewellChannel;  // the room just left, open for one last line
    double farewellUntil = 0;
  };

  static constexpr double kFarewellSeconds = 3;
  void Send(ClientId to, const WireWriter& w) { out_.Send(to, {w.data(), w.size()}, true); }
  void Error(ClientId to, NetError code, const std::string& why);
  void Subscribe(ClientId client, User& u, const std::string& name, int32_t lastId, int32_t history);
  void Unsubscribe(ClientId client, User& u, const std::string& name, bool reply);
  void Publish(User& u, const std::string& channel, const std::string& text);
  std::string UniqueUserId(const std::string& nick);
  void PrivateMessage(ClientId client, User& u, const std::string& target, const std::string& text);
  void SetStatus(ClientId client, User& u, int32_t status, const std::string& message, bool leaving = false);
  void AddFriends(ClientId client, User& u, const std::vector<std::string>& friends);
  void RemoveFriend(ClientId client, User& u, const std::string& name);
  // What another node sent as a user's status is that user's status message.
  static bool IsStatusOf(const std::string& payload, const std::string& user);

  const ServerConfig& config_;
  Outbox& out_;
  RoomService& rooms_;
  ServerCounters& counters_;
  ViolationSink onViolation_;
  std::unordered_map<ClientId, User> users_;
  std::map<std::string, ClientId> byUserId_;
  std::multimap<ClientId, ClientId> byRoomClient_;  // room connection to its chat connections
  std::map<std::string, Channel> channels_;
  std::map<std::string, std::set<ClientId>> followers_;  // user id to the users who follow it
  NodeDirectory* directory_ = nullptr;
};

}  // namespace trelvona
