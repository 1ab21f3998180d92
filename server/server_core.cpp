/*
 * Sorts what each connection sends to the room or the chat service and ends connections that
 * misbehave. A peer starts as Unknown, and one accepted hello makes it Room or Chat for the rest
 * of its life. A packet passes the size check first; stream packets then branch off to OnStream,
 * and others are decoded, charged to the message budget and routed by the peer's kind. Failures
 * end in Violation, which counts them per peer. A kicked peer stays in the table, ignored, until
 * OnDisconnect removes it.
 */
#include "server/server_core.h"

#include "platform/net/protocol/net_text.h"
#include "platform/net/protocol/room_messages.h"
#include "server/service_log.h"

namespace trelvona {
namespace {
std::string VersionMismatch(uint32_t version) {
  return "protocol version " + std::to_string(version) + ", the server speaks " + std::to_string(kProtocolVersion);
}
}  // namespace

// Members are built in the order the header declares them: the counters and rooms come before the
// chat service that refers to them, and `peers_` comes after both services. The violation
// callbacks use `peers_`, so neither service may call them from its constructor. `config` and
// `out` are kept by reference and must outlive this object.
ServerCore::ServerCore(const ServerConfig& config, Outbox& out)
    : config_(config),
      out_(out),
      rooms_(config, out, counters_, [this](ClientId c, const std::string& w) { Violation(c, w); }),
      chat_(config, out, rooms_, counters_, [this](ClientId c, const std::string& w) { Violation(c, w); }) {
  rooms_.SetSeatLostHandler(
      [this](ClientId roomClient, const std::string& room, double now) { chat_.OnSeatLost(roomClient, room, now); });
}

void ServerCore::OnConnect(ClientId client, double now, PeerAddress address) {
  Peer& p = peers_[client];
  p.connectedAt = now;
  p.address = address;
  p.messages = TokenBucket(config_.messagesPerSecond, config_.messageBurst);
  // Owners send one stream packet per tick; leave room for jitter bunching them up.
  p.stream = TokenBucket(config_.tickRate * 3.0, config_.tickRate * 6.0);
  // Entries are appended as connections come, so the oldest is at the front; Tick relies on that
  // to stop at the first one not yet due.
  awaitingHello_.emplace_back(now, client);
}

// Counts the misbehaviour in total even if the peer is already gone, then against the peer. With a
// limit of 200, violations 1 to 20, 100 and 200 are logged, and the 200th also kicks.
void ServerCore::Violation(ClientId client, const std::string& what) {
  ++violations_;
  Peer* found = peers_.Find(client);
  if (!found) return;
  Peer& p = *found;
  ++p.violations;
  // Log the first ones in full, then sparsely, so a flood cannot flood the log too.
  if (p.violations <= 20 || p.violations % 100 == 0)
    ServiceLog::Warning("server: client " + std::to_string(client) + ": " + what + " (violation " +
                        std::to_string(p.violations) + ")");
  // `kicked` keeps further violations from kicking twice, as the count stays above the limit until
  // the disconnect arrives.
  if (p.violations >= config_.violationsBeforeDisconnect && !p.kicked) {
    p.kicked = true;
    ServiceLog::Warning("server: client " + std::to_string(client) + " disconnected after " +
                        std::to_string(p.violations) + " violations");
    out_.Kick(client);
  }
}

// For packets thrown away: counted by reason for the metrics and also held against the client.
// Messages of the wrong kind call Violation directly and so do not appear among the drops.
void ServerCore::Drop(ClientId client, const char* reason, const std::string& what) {
  ++dropped_;
  counters_.Dropped(reason);
  Violation(client, what);
}

void ServerCore::OnReceive(ClientId client, const uint8_t* data, size_t size, uint8_t channel, double now) {
  Peer* found = peers_.Find(client);
  if (!found || found->kicked) return;
  Peer& peer = *found;
  if (size > NetLimits::kMaxIncomingPacket)
    return Drop(client, "oversized",
                "packet of " + std::to_string(size) + " bytes over the " +
                    std::to_string(NetLimits::kMaxIncomingPacket) + "-byte limit dropped");
  // Stream packets are told by their bytes, not their channel, and leave before the generic
  // decoding and the message budget below.
  if (StreamPacket::IsStream(data, size)) return OnStream(client, peer, data, size, channel, now);
  WireReader in = WireReader::Parse(data, size, WireReader::ServerLimits());
  uint32_t raw = in.U32();
  // The range is checked before the cast, so a number such as 300 is never turned into a MsgType.
  if (!in.ok() || raw > 255)
    return Drop(client, "undecodable",
                "undecodable packet of " + std::to_string(size) +
                    " bytes dropped: " + (in.ok() ? std::string("unknown message kind") : in.error()));
  auto type = static_cast<MsgType>(raw);
  if (!peer.messages.Take(now))
    return Drop(client, "rate_limited", "message rate over the limit, message " + std::to_string(raw) + " dropped");
  switch (peer.kind) {
    case Kind::Unknown: Hello(client, peer, type, in); break;
    case Kind::Room:
      if (raw >= 64) return Violation(client, "message " + std::to_string(raw) + " is not a room request");
      rooms_.OnMessage(client, type, in, now);
      break;
    case Kind::Chat:
      if (raw < 128 || raw >= 160)
        return Violation(client, "message " + std::to_string(raw) + " is not a chat request");
      chat_.OnMessage(client, type, in, now);
      break;
  }
  // Handlers read their fields from `in` themselves, so a malformed body shows only after they
  // return. A handler therefore has to check `in.ok()` before it acts on what it read, as Hello
  // does.
  if (!in.ok())
    Drop(client, "malformed",
         std::string("malformed ") + MsgTypeName(type) + " (" + std::to_string(raw) + ") dropped: " + in.error());
}

void ServerCore::OnStream(ClientId client, Peer& peer, const uint8_t* data, size_t size, uint8_t channel, double now) {
  constexpr auto kStream = static_cast<int>(MsgType::Stream);
  // Only the stream channel draws on the larger stream budget; stream packets sent on another
  // channel use up the ordinary message budget.
  if (!(channel == kStreamChannel ? peer.stream : peer.messages).Take(now))
    return Drop(client, "rate_limited", "message rate over the limit, message " + std::to_string(kStream) + " dropped");
  if (peer.kind == Kind::Unknown) return Violation(client, "first message must be a hello");
  if (peer.kind == Kind::Chat)
    return Violation(client, "message " + std::to_string(kStream) + " is not a chat request");
  std::string error;
  // `records_` is shared by all clients and refilled by each stream packet, so its contents count
  // only for the call below.
  if (!StreamPacket::Read(data, size, &records_, &error))
    return Drop(client, "malformed", "malformed message " + std::to_string(kStream) + " dropped: " + error);
  rooms_.OnStream(client, records_, now);
}

void ServerCore::Hello(ClientId client, Peer& peer, MsgType type, WireReader& in) {
  if (type != MsgType::Hello && type != MsgType::ChatHello) return Violation(client, "first message must be a hello");
  // The refusal is queued before the kick so that it can still go out: ServerHost disconnects a
  // peer only after its queued packets. Setting `kicked` also keeps Tick from reporting the peer
  // for a missing hello.
  auto refuse = [&](NetError code, const std::string& why) {
    ServiceLog::Warning("server: client " + std::to_string(client) + " refused: " + why);
    counters_.Refused(code);
    WireWriter w = msg::Encode(msg::Refused{static_cast<int16_t>(code), why});
    out_.Send(client, {w.data(), w.size()}, true);
    peer.kicked = true;
    out_.Kick(client);
  };
  if (type == MsgType::Hello) {
    msg::Hello hello = msg::Hello::Read(in);
    // The version is compared before `in.ok()`, so a client whose hello has another layout is told
    // of the mismatch rather than counted as malformed.
    if (hello.protocolVersion != kProtocolVersion)
      return refuse(NetError::ProtocolMismatch, VersionMismatch(hello.protocolVersion));
    // The peer stays Unknown here and OnReceive reports the malformed message; the client may send
    // another hello until the timeout.
    if (!in.ok()) return;
    // The same rules as room names, except that an empty nick name gets a made-up one.
    if (!hello.nick.empty() && !NetText::ValidName(hello.nick, NetLimits::kMaxNick))
      return refuse(NetError::InvalidArgument,
                    "a nick name has 1 to " + std::to_string(NetLimits::kMaxNick) + " bytes of printable UTF-8 text");
    peer.kind = Kind::Room;
    rooms_.OnHello(client, peer.address, std::move(hello.appVersion), std::move(hello.nick));
  } else {
    msg::ChatHello hello = msg::ChatHello::Read(in);
    if (hello.protocolVersion != kProtocolVersion)
      return refuse(NetError::ProtocolMismatch, VersionMismatch(hello.protocolVersion));
    if (!in.ok()) return;
    // Set before the token is checked, so even a connection refused below is passed to the chat
    // service's OnDisconnect.
    peer.kind = Kind::Chat;
    if (!chat_.OnHello(client, std::string(hello.chatToken.begin(), hello.chatToken.end())))
      return refuse(NetError::NotAllowed, "chat needs the token of a room connection");
  }
}

void ServerCore::OnDisconnect(ClientId client, double now) {
  Peer* p = peers_.Find(client);
  if (!p) return;
  if (p->kind == Kind::Room) rooms_.OnDisconnect(client, now);
  if (p->kind == Kind::Chat) chat_.OnDisconnect(client);
  peers_.Erase(client);
}

void ServerCore::Tick(double now) {
  // Peers that did say hello keep their entry until it falls due and are then skipped. With a
  // timeout of 5 s, a connection made at 10 is looked at in the first tick after 15.
  while (!awaitingHello_.empty() && now - awaitingHello_.front().first > config_.helloTimeoutSeconds) {
    auto [connectedAt, id] = awaitingHello_.front();
    awaitingHello_.pop_front();
    Peer* found = peers_.Find(id);
    // A connection that ended and came back under the same id has its own entry.
    if (!found || found->connectedAt != connectedAt) continue;
    Peer& p = *found;
    if (p.kind == Kind::Unknown && !p.kicked) {
      p.kicked = true;
      counters_.Dropped("no_hello");
      ServiceLog::Warning("server: client " + std::to_string(id) + " sent no hello in time, disconnected");
      out_.Kick(id);
    }
  }
  rooms_.Tick(now);
}

}  // namespace trelvona
