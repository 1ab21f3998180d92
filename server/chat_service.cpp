#include "server/chat_service.h"

#include <algorithm>

#include "platform/net/protocol/net_text.h"

namespace trelvona {

ChatService::ChatService(const ServerConfig& config, Outbox& out, RoomService& rooms, ServerCounters& counters,
                         ViolationSink onViolation)
    : config_(config), out_(out), rooms_(rooms), counters_(counters), onViolation_(std::move(onViolation)) {}

void ChatService::Error(ClientId to, NetError code, const std::string& why) {
  onViolation_(to, "chat: " + why);
  counters_.Refused(code);
  WireWriter w(MsgType::ChatError);
  w.I32(static_cast<int16_t>(code)).Str(why);
  Send(to, w);
}

std::string ChatService::UniqueUserId(const std::string& nick) const {
  if (!byUserId_.count(nick)) return nick;
  for (int n = 2;; ++n)
    if (std::string id = nick + " " + std::to_string(n); !byUserId_.count(id)) return id;
}

bool ChatService::OnHello(ClientId client, const std::string& token) {
  std::optional<RoomService::ChatIdentity> who = rooms_.ChatIdentityOf(token);
  if (!who) return false;
  User& u = users_[client];
  u.userId = UniqueUserId(who->nick);
  u.roomClient = who->roomClient;
  byUserId_[u.userId] = client;
  byRoomClient_.emplace(who->roomClient, client);
  WireWriter w(MsgType::ChatWelcome);
  w.Str(u.userId);
  Send(client, w);
  return true;
}

void ChatService::OnSeatLost(ClientId roomClient, const std::string& room, double now) {
  auto range = byRoomClient_.equal_range(roomClient);
  for (auto i = range.first; i != range.second; ++i) {
    auto it = users_.find(i->second);
    if (it == users_.end() || !it->second.channels.count(room)) continue;
    User& u = it->second;
    Unsubscribe(i->second, u, room, true);
    u.farewellChannel = room;
    u.farewellUntil = now + kFarewellSeconds;
  }
}

void ChatService::OnDisconnect(ClientId client) {
  auto it = users_.find(client);
  if (it == users_.end()) return;
  User& u = it->second;
  for (auto channels = u.channels; const auto& c : channels) Unsubscribe(client, u, c, false);
  byUserId_.erase(u.userId);
  auto range = byRoomClient_.equal_range(u.roomClient);
  for (auto i = range.first; i != range.second; ++i)
    if (i->second == client) {
      byRoomClient_.erase(i);
      break;
    }
  users_.erase(it);
}

void ChatService::OnMessage(ClientId client, MsgType type, WireReader& in, double now) {
  auto it = users_.find(client);
  if (it == users_.end()) return;
  User& u = it->second;
  switch (type) {
    case MsgType::ChatSubscribe: {
      auto names = in.Strings(NetLimits::kMaxChannelsPerUser, NetLimits::kMaxChannelName);
      int32_t lastId = in.I32();
      int32_t history = in.I32();
      if (!in.ok()) return;
      for (const auto& n : names) Subscribe(client, u, n, lastId, history);
      break;
    }
    case MsgType::ChatUnsubscribe: {
      auto names = in.Strings(NetLimits::kMaxChannelsPerUser, NetLimits::kMaxChannelName);
      if (!in.ok()) return;
      for (const auto& n : names)
        if (u.channels.count(n)) Unsubscribe(client, u, n, true);
      break;
    }
    case MsgType::ChatPublish: {
      std::string channel = in.Str(NetLimits::kMaxChannelName);
      std::string text = in.Str(NetLimits::kMaxChatLine);
      if (!in.ok()) return;
      bool farewell = !u.channels.count(channel) && channel == u.farewellChannel && now < u.farewellUntil;
      if (!u.channels.count(channel) && !farewell)
        return Error(client, NetError::NotSubscribed, "not subscribed to channel \"" + channel + "\"");
      std::optional<std::string> line = NetText::CleanLine(text);
      if (!line) return Error(client, NetError::InvalidArgument, "a chat line needs printable UTF-8 text");
      if (farewell) u.farewellChannel.clear();
      Publish(u, channel, *line);
      break;
    }
    case MsgType::ChatPrivate: {
      std::string target = in.Str(NetLimits::kMaxUserId);
      std::string text = in.Str(NetLimits::kMaxChatLine);
      if (!in.ok()) return;
      auto found = byUserId_.find(target);
      if (found == byUserId_.end()) return Error(client, NetError::UserNotFound, "user \"" + target + "\" is not online");
      std::optional<std::string> line = NetText::CleanLine(text);
      if (!line) return Error(client, NetError::InvalidArgument, "a chat line needs printable UTF-8 text");
      WireWriter w(MsgType::ChatPrivateMsg);
      w.Str(u.userId).Str(target).Str(*line);
      Send(client, w);
      if (found->second != client) Send(found->second, w);
      break;
    }
    case MsgType::ChatStatus: {
      int32_t status = in.I32();
      std::string message = in.Str(NetLimits::kMaxStatusMessage);
      if (!in.ok()) return;
      u.status = status;
      u.statusMessage = NetText::CleanLine(message).value_or("");
      // Everyone who shares a channel with the user hears about it, once.
      std::set<ClientId> to{client};
      for (const auto& c : u.channels)
        for (ClientId s : channels_[c].subscribers) to.insert(s);
      WireWriter w(MsgType::ChatStatusUpdate);
      w.Str(u.userId).I32(status).Str(u.statusMessage);
      for (ClientId c : to) Send(c, w);
      break;
    }
    default: onViolation_(client, "unknown chat message " + std::to_string(static_cast<int>(type))); break;
  }
}

void ChatService::Subscribe(ClientId client, User& u, const std::string& name, int32_t lastId, int32_t history) {
  auto refuse = [&](const std::string& why, NetError code = NetError::InvalidArgument) {
    onViolation_(client, "chat: subscribe \"" + name + "\" refused: " + why);
    counters_.Refused(code);
    WireWriter w(MsgType::ChatSubscribed);
    w.Str(name).Bool(false).Array(0);
    Send(client, w);
  };
  if (name.empty()) return refuse("empty channel name");
  // A room's channel is its members' alone.
  if (!rooms_.SeatedIn(u.roomClient, name)) return refuse("not a player of room \"" + name + "\"", NetError::NotAllowed);
  if (!u.channels.count(name) && u.channels.size() >= NetLimits::kMaxChannelsPerUser) return refuse("too many channels", NetError::RateLimited);
  if (!channels_.count(name) && channels_.size() >= config_.maxChannels) return refuse("server has too many channels", NetError::ServerFull);
  Channel& ch = channels_[name];
  bool fresh = ch.subscribers.insert(client).second;
  u.channels.insert(name);
  if (history < 0) history = NetLimits::kDefaultHistory;
  history = std::min(history, NetLimits::kMaxHistory);
  std::vector<const Message*> picked;
  for (auto it = ch.history.rbegin(); it != ch.history.rend() && static_cast<int32_t>(picked.size()) < history; ++it)
    if (it->id > lastId) picked.push_back(&*it);
  std::reverse(picked.begin(), picked.end());
  WireWriter w(MsgType::ChatSubscribed);
  w.Str(name).Bool(true).Array(static_cast<uint32_t>(picked.size()));
  for (const Message* m : picked) w.Array(3).I32(m->id).Str(m->sender).Str(m->text);
  Send(client, w);
  if (!fresh) return;
  WireWriter notice(MsgType::ChatUserSubscribed);
  notice.Str(name).Str(u.userId);
  for (ClientId s : ch.subscribers)
    if (s != client) Send(s, notice);
}

void ChatService::Unsubscribe(ClientId client, User& u, const std::string& name, bool reply) {
  u.channels.erase(name);
  auto it = channels_.find(name);
  if (it == channels_.end()) return;
  Channel& ch = it->second;
  ch.subscribers.erase(client);
  if (reply) {
    WireWriter w(MsgType::ChatUnsubscribed);
    w.Str(name);
    Send(client, w);
  }
  WireWriter notice(MsgType::ChatUserUnsubscribed);
  notice.Str(name).Str(u.userId);
  for (ClientId s : ch.subscribers) Send(s, notice);
  // A channel lives while someone listens; a room name used again later starts afresh.
  if (ch.subscribers.empty()) channels_.erase(it);
}

void ChatService::Publish(User& u, const std::string& channel, const std::string& text) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;  // a farewell to a channel everyone has left
  Channel& ch = it->second;
  Message m{ch.nextId++, u.userId, text};
  WireWriter w(MsgType::ChatMessages);
  w.Str(channel).Array(1).Array(3).I32(m.id).Str(m.sender).Str(m.text);
  ch.history.push_back(std::move(m));
  if (ch.history.size() > static_cast<size_t>(NetLimits::kMaxHistory)) ch.history.pop_front();
  for (ClientId s : ch.subscribers) Send(s, w);
}

}  // namespace trelvona
