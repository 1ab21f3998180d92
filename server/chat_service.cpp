#include "server/chat_service.h"

#include <algorithm>

namespace trelvona {

ChatService::ChatService(const ServerConfig& config, Outbox& out, ViolationSink onViolation)
    : config_(config), out_(out), onViolation_(std::move(onViolation)) {}

void ChatService::Error(ClientId to, NetError code, const std::string& why) {
  onViolation_(to, "chat: " + why);
  WireWriter w(MsgType::ChatError);
  w.I32(static_cast<int16_t>(code)).Str(why);
  Send(to, w);
}

void ChatService::OnHello(ClientId client, std::string userId) {
  byUserId_.emplace(userId, client);
  users_[client].userId = std::move(userId);
  Send(client, WireWriter(MsgType::ChatWelcome));
}

void ChatService::OnDisconnect(ClientId client) {
  auto it = users_.find(client);
  if (it == users_.end()) return;
  User& u = it->second;
  for (auto channels = u.channels; const auto& c : channels) Unsubscribe(client, u, c, false);
  auto range = byUserId_.equal_range(u.userId);
  for (auto i = range.first; i != range.second; ++i)
    if (i->second == client) {
      byUserId_.erase(i);
      break;
    }
  users_.erase(it);
}

void ChatService::OnMessage(ClientId client, MsgType type, WireReader& in) {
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
      if (!u.channels.count(channel)) return Error(client, NetError::NotSubscribed, "not subscribed to channel \"" + channel + "\"");
      Publish(u, channel, text);
      break;
    }
    case MsgType::ChatPrivate: {
      std::string target = in.Str(NetLimits::kMaxUserId);
      std::string text = in.Str(NetLimits::kMaxChatLine);
      if (!in.ok()) return;
      auto range = byUserId_.equal_range(target);
      if (range.first == range.second) return Error(client, NetError::UserNotFound, "user \"" + target + "\" is not online");
      WireWriter w(MsgType::ChatPrivateMsg);
      w.Str(u.userId).Str(target).Str(text);
      std::set<ClientId> to{client};
      for (auto i = range.first; i != range.second; ++i) to.insert(i->second);
      for (ClientId c : to) Send(c, w);
      break;
    }
    case MsgType::ChatStatus: {
      int32_t status = in.I32();
      std::string message = in.Str(NetLimits::kMaxStatusMessage);
      if (!in.ok()) return;
      u.status = status;
      u.statusMessage = message;
      // Everyone who shares a channel with the user hears about it, once.
      std::set<ClientId> to{client};
      for (const auto& c : u.channels)
        for (ClientId s : channels_[c].subscribers) to.insert(s);
      WireWriter w(MsgType::ChatStatusUpdate);
      w.Str(u.userId).I32(status).Str(message);
      for (ClientId c : to) Send(c, w);
      break;
    }
    default: onViolation_(client, "unknown chat message " + std::to_string(static_cast<int>(type))); break;
  }
}

void ChatService::Subscribe(ClientId client, User& u, const std::string& name, int32_t lastId, int32_t history) {
  auto refuse = [&](const std::string& why) {
    onViolation_(client, "chat: subscribe \"" + name + "\" refused: " + why);
    WireWriter w(MsgType::ChatSubscribed);
    w.Str(name).Bool(false).Array(0);
    Send(client, w);
  };
  if (name.empty()) return refuse("empty channel name");
  if (!u.channels.count(name) && u.channels.size() >= NetLimits::kMaxChannelsPerUser) return refuse("too many channels");
  if (!channels_.count(name) && channels_.size() >= config_.maxChannels) return refuse("server has too many channels");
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
  Channel& ch = channels_[channel];
  Message m{ch.nextId++, u.userId, text};
  WireWriter w(MsgType::ChatMessages);
  w.Str(channel).Array(1).Array(3).I32(m.id).Str(m.sender).Str(m.text);
  ch.history.push_back(std::move(m));
  if (ch.history.size() > static_cast<size_t>(NetLimits::kMaxHistory)) ch.history.pop_front();
  for (ClientId s : ch.subscribers) Send(s, w);
}

}  // namespace trelvona
