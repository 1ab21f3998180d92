/*
 * Serves chat clients: OnHello ties a connection to the nick and room connection behind its token,
 * OnMessage decodes each later request and passes it to the method that acts on it, and answers
 * and notices leave through the outbox. Requests from a client without an accepted hello are
 * ignored. users_ holds the main record, while byUserId_, byRoomClient_, followers_ and the
 * channels' subscriber sets index the same users from other sides, so they have to change
 * together. With a directory set, the same steps also claim ids, pass on status and reach users of
 * other nodes.
 */
#include "server/chat_service.h"

#include <algorithm>

#include "platform/net/protocol/net_text.h"

namespace trelvona {

ChatService::ChatService(const ServerConfig& config, Outbox& out, RoomService& rooms, ServerCounters& counters,
                         ViolationSink onViolation)
    : config_(config), out_(out), rooms_(rooms), counters_(counters), onViolation_(std::move(onViolation)) {}

// Reports the refusal to the violation sink and the counters as well as to the client, so it shows
// on the server too.
void ChatService::Error(ClientId to, NetError code, const std::string& why) {
  onViolation_(to, "chat: " + why);
  counters_.Refused(code);
  WireWriter w(MsgType::ChatError);
  w.I32(static_cast<int16_t>(code)).Str(why);
  Send(to, w);
}

// Tries the nick itself, then "Ann 2", "Ann 3" and so on until one is free. The directory is asked
// to claim an id only if no user here holds it, and OnDisconnect gives the claim back.
std::string ChatService::UniqueUserId(const std::string& nick) {
  auto free = [&](const std::string& id) { return !byUserId_.count(id) && (!directory_ || directory_->ClaimUser(id)); };
  if (free(nick)) return nick;
  for (int n = 2;; ++n)
    if (std::string id = nick + " " + std::to_string(n); free(id)) return id;
}

bool ChatService::OnHello(ClientId client, const std::string& token) {
  std::optional<RoomService::ChatIdentity> who = rooms_.ChatIdentityOf(token);
  if (!who) return false;
  User& u = users_[client];
  u.userId = UniqueUserId(who->nick);
  u.roomClient = who->roomClient;
  byUserId_[u.userId] = client;
  // One room connection may have several chat connections, and OnSeatLost has to find them all.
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
    // Unsubscribing takes the room out of u.channels, which is what lets OnMessage treat a later
    // line there as a farewell. If now is 100, that line is accepted while the time is below 103.
    Unsubscribe(i->second, u, room, true);
    u.farewellChannel = room;
    u.farewellUntil = now + kFarewellSeconds;
  }
}

// Undoes what the hello and later requests set up. Channels are left before the offline status
// goes out, so their members get the unsubscribe notice and only followers get the status. The
// users_ entry goes last because u refers into it.
void ChatService::OnDisconnect(ClientId client) {
  auto it = users_.find(client);
  if (it == users_.end()) return;
  User& u = it->second;
  // Loops over a copy, because Unsubscribe erases each name from u.channels and still uses it
  // afterwards.
  for (auto channels = u.channels; const auto& c : channels) Unsubscribe(client, u, c, false);
  // Friends see the user go offline, wherever they are.
  if (u.status != 0) SetStatus(client, u, 0, "", true);
  for (auto friends = u.friends; const auto& f : friends) RemoveFriend(client, u, f);
  if (directory_) directory_->ReleaseUser(u.userId);
  byUserId_.erase(u.userId);
  auto range = byRoomClient_.equal_range(u.roomClient);
  // Removes this connection's entry alone, as others may share the room connection. The loop must
  // end here, since the erase invalidates i.
  for (auto i = range.first; i != range.second; ++i)
    if (i->second == client) {
      byRoomClient_.erase(i);
      break;
    }
  users_.erase(it);
}

// Each request's fields are read in full before in.ok() is checked, so one that fails to parse is
// dropped without any effect or reply.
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
      // Names the user does not hold are skipped; Unsubscribe would otherwise announce a departure
      // that never happened.
      for (const auto& n : names)
        if (u.channels.count(n)) Unsubscribe(client, u, n, true);
      break;
    }
    case MsgType::ChatPublish: {
      std::string channel = in.Str(NetLimits::kMaxChannelName);
      std::string text = in.Str(NetLimits::kMaxChatLine);
      if (!in.ok()) return;
      // Someone who has subscribed to the channel again publishes normally and does not use up the
      // farewell.
      bool farewell = !u.channels.count(channel) && channel == u.farewellChannel && now < u.farewellUntil;
      if (!u.channels.count(channel) && !farewell)
        return Error(client, NetError::NotSubscribed, "not subscribed to channel \"" + channel + "\"");
      std::optional<std::string> line = NetText::CleanLine(text);
      if (!line) return Error(client, NetError::InvalidArgument, "a chat line needs printable UTF-8 text");
      // Cleared only after the text has passed, so a refused line does not cost the user its
      // farewell. A second line to that channel then fails as not subscribed.
      if (farewell) u.farewellChannel.clear();
      Publish(u, channel, *line);
      break;
    }
    case MsgType::ChatPrivate: {
      std::string target = in.Str(NetLimits::kMaxUserId);
      std::string text = in.Str(NetLimits::kMaxChatLine);
      if (!in.ok()) return;
      PrivateMessage(client, u, target, text);
      break;
    }
    case MsgType::ChatStatus: {
      int32_t status = in.I32();
      std::string message = in.Str(NetLimits::kMaxStatusMessage);
      if (!in.ok()) return;
      // Text that cannot be cleaned becomes an empty message, and the status still changes.
      SetStatus(client, u, status, NetText::CleanLine(message).value_or(""));
      break;
    }
    case MsgType::ChatAddFriends:
    case MsgType::ChatRemoveFriends: {
      auto names = in.Strings(NetLimits::kMaxFriends, NetLimits::kMaxUserId);
      if (!in.ok()) return;
      if (type == MsgType::ChatAddFriends)
        AddFriends(client, u, names);
      else
        for (const auto& n : names) RemoveFriend(client, u, n);
      break;
    }
    default: onViolation_(client, "unknown chat message " + std::to_string(static_cast<int>(type))); break;
  }
}

// Builds the message once and sends the same bytes to the target and back to the sender as an
// echo. A target on this node is served directly; for any other, the directory's result decides
// whether the sender gets the echo or an error.
void ChatService::PrivateMessage(ClientId client, User& u, const std::string& target, const std::string& text) {
  auto found = byUserId_.find(target);
  bool here = found != byUserId_.end();
  if (!here && !directory_) return Error(client, NetError::UserNotFound, "user \"" + target + "\" is not online");
  std::optional<std::string> line = NetText::CleanLine(text);
  if (!line) return Error(client, NetError::InvalidArgument, "a chat line needs printable UTF-8 text");
  WireWriter w(MsgType::ChatPrivateMsg);
  w.Str(u.userId).Str(target).Str(*line);
  // A user of another node gets the message through that node.
  bool sent = here || (directory_ &&
                       directory_->SendToUser(target, std::string(reinterpret_cast<const char*>(w.data()), w.size())));
  if (!sent) return Error(client, NetError::UserNotFound, "user \"" + target + "\" is not online");
  Send(client, w);
  // A user writing to itself already has its copy from the echo.
  if (here && found->second != client) Send(found->second, w);
}

// Collects the receivers in a set, so a client that shares two channels with the user and also
// follows it gets one update. The directory is given the same bytes, ready for other nodes to
// forward.
void ChatService::SetStatus(ClientId client, User& u, int32_t status, const std::string& message, bool leaving) {
  u.status = status;
  u.statusMessage = message;
  // Everyone who shares a channel with the user or follows it hears about it, once.
  std::set<ClientId> to;
  // The user sees its own change as well, unless its connection is going away.
  if (!leaving) to.insert(client);
  for (const auto& c : u.channels)
    for (ClientId s : channels_[c].subscribers) to.insert(s);
  if (auto f = followers_.find(u.userId); f != followers_.end()) to.insert(f->second.begin(), f->second.end());
  WireWriter w(MsgType::ChatStatusUpdate);
  w.Str(u.userId).I32(status).Str(u.statusMessage);
  for (ClientId c : to) Send(c, w);
  if (directory_) directory_->SetUserStatus(u.userId, std::string(reinterpret_cast<const char*>(w.data()), w.size()));
}

// Friends are followed by name, so one who is offline can be added and updates begin once a user
// with that id sets a status.
void ChatService::AddFriends(ClientId client, User& u, const std::vector<std::string>& friends) {
  std::vector<std::string> elsewhere;
  for (const std::string& f : friends) {
    // Skipping names already followed keeps one Follow for each Unfollow in RemoveFriend.
    if (f.empty() || f == u.userId || u.friends.count(f)) continue;
    if (u.friends.size() >= NetLimits::kMaxFriends) return Error(client, NetError::RateLimited, "too many friends");
    u.friends.insert(f);
    followers_[f].insert(client);
    if (directory_) directory_->Follow(f);
    // The status a friend has now: known here, or kept in the directory by its node.
    if (auto found = byUserId_.find(f); found != byUserId_.end()) {
      const User& other = users_.at(found->second);
      if (other.status == 0) continue;
      WireWriter w(MsgType::ChatStatusUpdate);
      w.Str(f).I32(other.status).Str(other.statusMessage);
      Send(client, w);
    } else {
      // Gathered so that the directory is asked once for the whole list; its answers are matched
      // to these names by position.
      elsewhere.push_back(f);
    }
  }
  if (!directory_ || elsewhere.empty()) return;
  std::vector<std::optional<std::string>> statuses = directory_->UserStatuses(elsewhere);
  for (size_t i = 0; i < statuses.size(); ++i)
    if (statuses[i] && IsStatusOf(*statuses[i], elsewhere[i]))
      out_.Send(client, {reinterpret_cast<const uint8_t*>(statuses[i]->data()), statuses[i]->size()}, true);
}

// Reads just the type and the user id. in.ok() comes last so that it covers both reads.
bool ChatService::IsStatusOf(const std::string& payload, const std::string& user) {
  WireReader in = WireReader::Parse(payload.data(), payload.size(), WireReader::ClientLimits());
  bool status = in.U32() == static_cast<uint32_t>(MsgType::ChatStatusUpdate);
  return status && in.Str(NetLimits::kMaxUserId) == user && in.ok();
}

// Does nothing for a name that is not followed. The name is used after the erase, so it must not
// refer into u.friends. The last follower takes the followers_ entry along, which keeps unused
// names from piling up.
void ChatService::RemoveFriend(ClientId client, User& u, const std::string& name) {
  if (!u.friends.erase(name)) return;
  auto f = followers_.find(name);
  if (f != followers_.end() && f->second.erase(client) && f->second.empty()) followers_.erase(f);
  if (directory_) directory_->Unfollow(name);
}

// A delivery that names a user is that user's status and goes to its followers here; one that
// names none is a private message whose target is read from the payload. The bytes are forwarded
// unchanged, as nodes exchange them in the form clients receive.
void ChatService::OnDeliveries(const std::vector<NodeDirectory::Delivery>& deliveries) {
  for (const NodeDirectory::Delivery& d : deliveries) {
    std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(d.payload.data()), d.payload.size()};
    if (!d.user.empty()) {
      // A followed user's status, from its node.
      if (auto f = followers_.find(d.user); f != followers_.end() && IsStatusOf(d.payload, d.user))
        for (ClientId c : f->second) out_.Send(c, bytes, true);
      continue;
    }
    // A private message for a user of this node: only its own kind, for a user here.
    WireReader in = WireReader::Parse(d.payload.data(), d.payload.size(), WireReader::ClientLimits());
    bool privateMessage = in.U32() == static_cast<uint32_t>(MsgType::ChatPrivateMsg);
    // Skips the sender's id, which PrivateMessage writes before the target.
    in.Str(NetLimits::kMaxUserId);
    std::string target = in.Str(NetLimits::kMaxUserId);
    if (!privateMessage || !in.ok()) continue;
    if (auto found = byUserId_.find(target); found != byUserId_.end()) out_.Send(found->second, bytes, true);
  }
}

void ChatService::Subscribe(ClientId client, User& u, const std::string& name, int32_t lastId, int32_t history) {
  // A refusal uses the same message type as a success, with false and no history, so the client
  // can match it to the channel by name.
  auto refuse = [&](const std::string& why, NetError code = NetError::InvalidArgument) {
    onViolation_(client, "chat: subscribe \"" + name + "\" refused: " + why);
    counters_.Refused(code);
    WireWriter w(MsgType::ChatSubscribed);
    w.Str(name).Bool(false).Array(0);
    Send(client, w);
  };
  if (name.empty()) return refuse("empty channel name");
  // A room's channel is its members' alone.
  if (!rooms_.SeatedIn(u.roomClient, name))
    return refuse("not a player of room \"" + name + "\"", NetError::NotAllowed);
  // Both limits apply to new entries only, so a user at the limit can still ask again for a
  // channel it holds.
  if (!u.channels.count(name) && u.channels.size() >= NetLimits::kMaxChannelsPerUser)
    return refuse("too many channels", NetError::RateLimited);
  if (!channels_.count(name) && channels_.size() >= config_.maxChannels)
    return refuse("server has too many channels", NetError::ServerFull);
  Channel& ch = channels_[name];
  bool fresh = ch.subscribers.insert(client).second;
  u.channels.insert(name);
  if (history < 0) history = NetLimits::kDefaultHistory;
  history = std::min(history, NetLimits::kMaxHistory);
  std::vector<const Message*> picked;
  // Walks from the newest line back, then restores the order. With ids 1 to 10 stored, lastId 7
  // and history 2, it picks 10 and 9 and sends 9, 10.
  for (auto it = ch.history.rbegin(); it != ch.history.rend() && static_cast<int32_t>(picked.size()) < history; ++it)
    if (it->id > lastId) picked.push_back(&*it);
  std::reverse(picked.begin(), picked.end());
  WireWriter w(MsgType::ChatSubscribed);
  w.Str(name).Bool(true).Array(static_cast<uint32_t>(picked.size()));
  for (const Message* m : picked) w.Array(3).I32(m->id).Str(m->sender).Str(m->text);
  Send(client, w);
  // Subscribing again fetches history but is not announced a second time.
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
  // Removed before the notice goes out, so the leaver gets only the reply, if one was asked for.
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

// Subscribers get the line, the sender among them; a farewell's sender has already left and gets
// no copy.
void ChatService::Publish(User& u, const std::string& channel, const std::string& text) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;  // a farewell to a channel everyone has left
  Channel& ch = it->second;
  Message m{ch.nextId++, u.userId, text};
  WireWriter w(MsgType::ChatMessages);
  w.Str(channel).Array(1).Array(3).I32(m.id).Str(m.sender).Str(m.text);
  // Moved only after the packet has been written from m. One line is added per call, so dropping
  // one is enough to keep the bound.
  ch.history.push_back(std::move(m));
  if (ch.history.size() > static_cast<size_t>(NetLimits::kMaxHistory)) ch.history.pop_front();
  for (ClientId s : ch.subscribers) Send(s, w);
}

}  // namespace trelvona
