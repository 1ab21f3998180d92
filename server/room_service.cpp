/*
 * Runs the rooms of this node: it turns client messages into changes of sessions and rooms and
 * sends the results to the players concerned. OnHello opens a session, OnMessage hands each
 * message to a handler, and every way into a room ends in Seat, with passwords checked on the
 * worker in between. Stream records take another path: they are buffered in the room and sent on
 * by Relay, from Tick or between ticks. Lobby changes are only marked where they happen and go out
 * together at the end of Tick. The helpers read the time from now_, which the entry points set
 * first.
 */
#include "server/room_service.h"

#include <sodium.h>

#include <algorithm>
#include <limits>

#include "platform/net/protocol/net_text.h"
#include "server/service_log.h"

namespace trelvona {
namespace {

// Tokens that stand for a player must not be guessable from others seen before.
template <typename Bytes>
void FillRandom(Bytes& bytes) {
  // A function static, so sodium_init runs once, before the first bytes are drawn.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  randombytes_buf(bytes.data(), bytes.size());
}

}  // namespace

// slotRooms_ gets its size here once, while SlotCount asks the configuration again each time, so
// slot numbers stay in range only while the configured count stays the same. SlotCount reads
// config_, which therefore has to be initialized before slotRooms_.
RoomService::RoomService(const ServerConfig& config, Outbox& out, ServerCounters& counters, ViolationSink onViolation)
    : config_(config),
      out_(out),
      counters_(counters),
      onViolation_(std::move(onViolation)),
      guard_(config),
      worker_(config.passwords.threads),
      slotRooms_(SlotCount()) {}

const Room* RoomService::FindRoom(const std::string& name) const {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : it->second.get();
}

void RoomService::Send(ClientId to, const WireWriter& w, bool reliable) {
  out_.Send(to, {w.data(), w.size()}, reliable);
}

// Inactive seats are passed over, as they have no connection. Actor numbers start at 1, so an
// exceptActor of 0 leaves nobody out.
void RoomService::SendRoom(Room& room, const WireWriter& w, int exceptActor) {
  for (auto& [actor, p] : room.players)
    if (p.active() && actor != exceptActor) Send(p.client, w);
}

// Tells three places about a refused request: the violation sink with the reason and the sender's
// room, the counters, and the client itself. The session and its room stay as they were.
void RoomService::Refuse(Session& s, MsgType op, NetError code, const std::string& why) {
  std::string where = s.room ? " (actor " + std::to_string(s.actor) + " in room \"" + s.room->name + "\")" : "";
  onViolation_(s.id, std::string("refused ") + MsgTypeName(op) + where + ": " + why);
  counters_.Refused(code);
  Send(s.id, msg::Encode(msg::OpRefused{static_cast<uint8_t>(op), static_cast<int16_t>(code), why}));
}

// Unlike Refuse, this does not report to onViolation_; a failed join is only counted and answered.
// The op in the answer tells the client which kind of request failed.
void RoomService::JoinFailed(Session& s, JoinOp op, NetError code) {
  counters_.Refused(code);
  Send(s.id, msg::Encode(msg::JoinFailed{static_cast<uint8_t>(op), static_cast<int16_t>(code), NetErrorText(code)}));
}

void RoomService::OnHello(ClientId client, PeerAddress address, std::string appVersion, std::string nick) {
  if (nick.empty()) nick = "Player" + std::to_string(std::uniform_int_distribution<int>(100, 99998)(rng_));
  std::string token(NetLimits::kChatTokenBytes, '\0');
  // Drawn again until it is new, because chatTokens_ leads from a token to exactly one client.
  // OnDisconnect removes the entry, and ChatIdentityOf looks it up.
  do FillRandom(token);
  while (chatTokens_.count(token));
  chatTokens_[token] = client;
  Session& s = sessions_[client];
  s.id = client;
  s.address = address;
  s.appVersion = std::move(appVersion);
  s.nick = std::move(nick);
  s.chatToken = std::move(token);
  s.joins = TokenBucket(config_.joinsPerSecond, config_.joinBurst);
  Send(client, msg::Encode(msg::Welcome{client}));
}

void RoomService::OnMessage(ClientId client, MsgType type, WireReader& in, double now) {
  // Messages from a client that has not said hello, or is already gone, are dropped without an
  // answer.
  Session* found = sessions_.Find(client);
  if (!found) return;
  Session& s = *found;
  // Set before any handler runs: the join limit, the password waits, the room clock and the stream
  // handling all read now_ rather than take a time of their own.
  now_ = now;
  switch (type) {
    case MsgType::SetNick: HandleSetNick(s, in); break;
    case MsgType::JoinLobby: HandleLobby(s, true); break;
    case MsgType::LeaveLobby: HandleLobby(s, false); break;
    case MsgType::CreateRoom: HandleCreate(s, in, false, now); break;
    case MsgType::JoinOrCreate: HandleCreate(s, in, true, now); break;
    case MsgType::JoinRoom: HandleJoin(s, in, now); break;
    case MsgType::JoinRandom: HandleJoinRandom(s, in); break;
    case MsgType::RejoinRoom: HandleRejoin(s, in); break;
    case MsgType::LeaveRoom:
      if (!s.room) return Refuse(s, type, NetError::InvalidOperation, "not in a room");
      Leave(s, now, true);
      break;
    case MsgType::SetRoomProps: HandleSetRoomProps(s, in); break;
    case MsgType::SetRoomFlags: HandleSetRoomFlags(s, in); break;
    case MsgType::SetPlayerProps: HandleSetPlayerProps(s, in); break;
    case MsgType::Instantiate: HandleInstantiate(s, in); break;
    case MsgType::Destroy: HandleDestroy(s, in); break;
    case MsgType::LoadScene: HandleLoadScene(s, in); break;
    case MsgType::SetInterest: HandleInterest(s, in); break;
    case MsgType::Ping: HandlePing(s, in); break;
    case MsgType::SnapshotDone:
      if (s.room)
        if (RoomPlayer* p = s.room->Player(s.actor)) {
          // From here on the player is among the room's Receivers. Until the client confirms its
          // snapshot it gets no stream records, which could otherwise name objects it has not
          // created yet.
          p->ready = true;
          s.room->ReceiversChanged();
        }
      break;
    default: onViolation_(s.id, "unknown room message " + std::to_string(static_cast<int>(type))); break;
  }
}

void RoomService::HandlePing(Session& s, WireReader& in) {
  msg::Ping ping = msg::Ping::Read(in);
  if (!in.ok()) return;
  // The client's own time goes back unchanged, so it can measure the round trip without a shared
  // clock. Only a client in a room also gets the time of that room's next relay.
  msg::Pong pong{ping.clientMillis};
  if (s.room) StampRoomClock(pong, *s.room);
  Send(s.id, msg::Encode(pong));
}

void RoomService::HandleSetNick(Session& s, WireReader& in) {
  auto [actor, nick] = msg::SetNick::Read(in);
  if (!in.ok()) return;
  // Actor 0 stands for the sender. Outside a room s.actor is 0 as well, so there any other number
  // is refused.
  if (actor != 0 && actor != s.actor)
    return Refuse(s, MsgType::SetNick, NetError::NotAllowed,
                  "actor " + std::to_string(actor) + " is not the sender's player");
  if (!NetText::ValidName(nick, NetLimits::kMaxNick))
    return Refuse(s, MsgType::SetNick, NetError::InvalidArgument,
                  "a nick name has 1 to " + std::to_string(NetLimits::kMaxNick) + " bytes of printable UTF-8 text");
  // Kept in the session too, since Seat copies the nick from there into the next room and chat
  // asks the session for it.
  s.nick = nick;
  if (!s.room) return;
  if (RoomPlayer* p = s.room->Player(s.actor)) p->nick = nick;
  SendRoom(*s.room, msg::Encode(msg::NickChanged{s.actor, nick}));
}

void RoomService::HandleLobby(Session& s, bool join) {
  if (join) {
    if (s.room) return Refuse(s, MsgType::JoinLobby, NetError::InvalidOperation, "in a room");
    s.inLobby = true;
    Send(s.id, msg::Encode(msg::LobbyJoined{}));
    // The whole list comes once, after LobbyJoined; from then on FlushLobby sends only changes
    // while inLobby is set. Seat clears the flag when the client enters a room.
    SendFullList(s);
  } else {
    s.inLobby = false;
    Send(s.id, msg::Encode(msg::LobbyLeft{}));
  }
}

// Measures a table by writing it as it would travel, so the limits apply to bytes on the wire and
// not to the number of entries.
size_t RoomService::EncodedSize(const PropertyTable& t) {
  WireWriter w;
  w.Props(t);
  return w.size();
}

// The gate in front of the join and create requests. The token bucket is asked last, so a request
// refused for draining or for a password check still running does not use up a token. That check
// also means a session has at most one password job at a time.
bool RoomService::AdmitJoin(Session& s, JoinOp op) {
  NetError refusal = NetError::Ok;
  if (draining_)
    refusal = NetError::ServerDraining;
  else if (s.checkingPassword)
    refusal = NetError::InvalidOperation;
  else if (!s.joins.Take(now_))
    refusal = NetError::RateLimited;
  if (refusal == NetError::Ok) return true;
  JoinFailed(s, op, refusal);
  return false;
}

void RoomService::HandleCreate(Session& s, WireReader& in, bool orJoin, double now) {
  // CreateRoom and JoinOrCreate share their layout.
  auto [name, opt] = msg::CreateRoom::Read(in);
  JoinOp op = orJoin ? JoinOp::Join : JoinOp::Create;
  if (!in.ok()) return JoinFailed(s, op, NetError::InvalidArgument);
  now_ = now;
  if (!AdmitJoin(s, op)) return;
  if (orJoin) {
    // Only a room of the sender's app version is joined. One of another version falls through to
    // CreateRoom, where its name counts as taken, because names are shared by all versions. An
    // empty name finds nothing here and gets a generated one there.
    auto it = rooms_.find(name);
    if (it != rooms_.end() && it->second->appVersion == s.appVersion)
      return JoinExisting(s, *it->second, opt.password, JoinOp::Join);
  }
  CreateRoom(s, std::move(name), std::move(opt), op);
}

void RoomService::CreateRoom(Session& s, std::string name, RoomOptions opt, JoinOp op) {
  if (s.room) return JoinFailed(s, op, NetError::InvalidOperation);
  if (name.empty()) {
    do name = "Room " + std::to_string(std::uniform_int_distribution<int>(100, 89999)(rng_));
    while (rooms_.count(name));
  }
  if (!NetText::ValidName(name, NetLimits::kMaxRoomName)) return JoinFailed(s, op, NetError::InvalidArgument);
  // 0 means the default size, so it has to be replaced before the range check below, which would
  // refuse it.
  if (opt.maxPlayers == 0) opt.maxPlayers = NetLimits::kDefaultRoomPlayers;
  if (opt.maxPlayers < 1 || opt.maxPlayers > NetLimits::kMaxRoomPlayers)
    return JoinFailed(s, op, NetError::InvalidArgument);
  if (EncodedSize(opt.customRoomProperties) > NetLimits::kMaxTableBytes)
    return JoinFailed(s, op, NetError::InvalidArgument);
  if (rooms_.count(name)) return JoinFailed(s, op, NetError::RoomNameTaken);
  if (rooms_.size() >= config_.maxRooms) return JoinFailed(s, op, NetError::ServerFull);
  // The names already known from other nodes are tried first, without asking Redis. Claim then
  // settles those that another node took since the last Update.
  if (directory_ && (directory_->remote().count(name) || !directory_->Claim(name)))
    return JoinFailed(s, op, NetError::RoomNameTaken);
  if (opt.password.empty()) return OpenRoom(s, std::move(name), std::move(opt), {}, op);
  // The hash is made on the worker; the room opens when it is done, if the name is still free.
  uint64_t id = nextCheck_++;
  // Copied out before the next line moves the options away.
  PasswordWorker::Job job{id, true, {}, opt.password};
  // Entered before Post, since without worker threads the result is ready as soon as Post returns
  // and FinishPasswords looks it up by this id.
  passwordChecks_[id] = {s.id, op, std::move(name), 0, true, std::move(opt), {}};
  s.checkingPassword = true;
  worker_.Post(std::move(job));
  // Without worker threads the job is already done, and this opens the room at once. With threads
  // it handles whatever has finished so far, and a later call takes up this one.
  FinishPasswords(now_);
}

void RoomService::OpenRoom(Session& s, std::string name, RoomOptions opt, std::string passwordHash, JoinOp op) {
  // Asked again because another session may have opened a room of this name while the hash was
  // being made.
  if (rooms_.count(name)) return JoinFailed(s, op, NetError::RoomNameTaken);
  auto room = std::make_unique<Room>();
  room->name = name;
  room->serial = nextRoomSerial_++;
  room->relaySlot = QuietestSlot();
  // A plain pointer to a room that rooms_ owns; DeleteRoom has to take it out of the slot before
  // the room is freed.
  slotRooms_[room->relaySlot].push_back(room.get());
  room->appVersion = s.appVersion;
  room->maxPlayers = opt.maxPlayers;
  room->visible = opt.isVisible;
  room->open = opt.isOpen;
  room->props.Merge(opt.customRoomProperties);  // nil values in a new table mean nothing
  room->lobbyKeys = std::move(opt.customRoomPropertiesForLobby);
  room->passwordHash = std::move(passwordHash);
  // The reference stays good after the move below, which hands over ownership but leaves the Room
  // where it is.
  Room& r = *room;
  rooms_[name] = std::move(room);
  Seat(s, r, nullptr, true);
}

// Finds the seat this same connection left earlier in the room. Seats left by an earlier
// connection are not found here; those are taken back through HandleRejoin with a token.
RoomPlayer* RoomService::KeptSeat(const Session& s, Room& room) {
  for (auto& [actor, p] : room.players)
    if (!p.active() && p.leftBy == s.id) return &p;
  return nullptr;
}

// Decides whether the session may enter, apart from the password. A room of another app version is
// answered as not found. Kept seats count as taken: with maxPlayers 4, three active players and
// one kept seat, a newcomer gets RoomFull, while the connection that left that seat passes.
NetError RoomService::CheckJoin(Session& s, Room& room) {
  if (s.room) return NetError::InvalidOperation;
  if (room.appVersion != s.appVersion) return NetError::RoomNotFound;
  if (!room.open) return NetError::RoomClosed;
  // A connection coming back takes the seat it left rather than another one.
  if (static_cast<int>(room.players.size()) >= room.maxPlayers && !KeptSeat(s, room)) return NetError::RoomFull;
  return NetError::Ok;
}

void RoomService::JoinExisting(Session& s, Room& room, std::string password, JoinOp op,
                               const std::string& reservation) {
  NetError e = CheckJoin(s, room);
  // Asked before a job is posted, so a guess made during a wait costs no hash and does not
  // lengthen the wait.
  if (e == NetError::Ok && room.locked() && guard_.WaitFor(s.address, room.name, now_) > 0) {
    guard_.Refused();
    e = NetError::TooManyAttempts;
  }
  if (e != NetError::Ok) {
    // Gives the seat reserved for this join back now instead of holding it until the reservation
    // runs out.
    if (directory_) directory_->ReturnSeat(room.name, reservation);
    return JoinFailed(s, op, e);
  }
  if (!room.locked()) return SeatJoiner(s, room, reservation, op);
  uint64_t id = nextCheck_++;
  PasswordWorker::Job job{id, false, room.passwordHash, std::move(password)};
  // The serial ties the check to this very room, since the name may belong to a later room by the
  // time the answer comes.
  passwordChecks_[id] = {s.id, op, room.name, room.serial, false, {}, reservation};
  s.checkingPassword = true;
  worker_.Post(std::move(job));
  FinishPasswords(now_);
}

// Takes the finished password jobs back into the service. It runs on every Tick and after each
// posted job, so hashes are made on the worker while sessions and rooms are changed only here.
void RoomService::FinishPasswords(double now) {
  for (const PasswordWorker::Done& done : worker_.TakeDone()) {
    auto it = passwordChecks_.find(done.id);
    if (it == passwordChecks_.end()) continue;
    // Moved out and erased first, so each result is used once and the entry is gone whatever
    // FinishPassword does.
    PasswordCheck check = std::move(it->second);
    passwordChecks_.erase(it);
    FinishPassword(check, done, now);
  }
  if (now >= nextPasswordSummary_) {
    // Set forward even when the summary turns out empty, so the records are gone through once per
    // period and not on every call.
    nextPasswordSummary_ = now + config_.passwords.summarySeconds;
    if (std::string line = guard_.Summary(now); !line.empty()) ServiceLog::Warning(line);
  }
}

// Takes a join or create up again after its password job. Time has passed since it was posted, so
// what was checked then is checked again: the connection, draining, the room and its free seats.
void RoomService::FinishPassword(const PasswordCheck& check, const PasswordWorker::Done& done, double now) {
  Session* found = sessions_.Find(check.client);
  if (!found) return;  // the connection ended meanwhile
  Session& s = *found;
  s.checkingPassword = false;
  now_ = now;
  if (draining_) return JoinFailed(s, check.op, NetError::ServerDraining);
  if (check.create) {
    // Never open a room that was meant to be locked.
    if (!done.ok) return JoinFailed(s, check.op, NetError::InvalidOperation);
    if (s.room) return JoinFailed(s, check.op, NetError::InvalidOperation);
    return OpenRoom(s, check.room, check.options, done.hash, check.op);
  }
  auto it = rooms_.find(check.room);
  // A room deleted and opened again under the same name has a new serial. Without this test a
  // password that matched the old room's hash would let the client into the new one.
  if (it == rooms_.end() || it->second->serial != check.roomSerial)
    return JoinFailed(s, check.op, NetError::RoomNotFound);
  Room& room = *it->second;
  // The room may have closed or filled up while the password was checked, so a right password
  // alone does not give a seat.
  NetError e = done.ok ? CheckJoin(s, room) : NetError::WrongPassword;
  // Only a wrong password counts towards the waits, not a right one that met a full or closed
  // room.
  if (e == NetError::WrongPassword) guard_.Failed(s.address, room.name, now);
  if (e != NetError::Ok) {
    if (directory_) directory_->ReturnSeat(room.name, check.reservation);
    return JoinFailed(s, check.op, e);
  }
  SeatJoiner(s, room, check.reservation, check.op);
}

void RoomService::SeatJoiner(Session& s, Room& room, const std::string& reservation, JoinOp op) {
  // A kept seat is already part of players.size(), so taking it back needs no free seat and no
  // word with the directory. A newcomer goes through TakeSeat, which is given the count before the
  // join.
  RoomPlayer* kept = KeptSeat(s, room);
  if (!kept && directory_ &&
      !directory_->TakeSeat(room.name, reservation, static_cast<int>(room.players.size()), room.maxPlayers))
    return JoinFailed(s, op, NetError::RoomFull);
  Seat(s, room, kept, false);
}

void RoomService::HandleJoin(Session& s, WireReader& in, double now) {
  // A join sent on here by another node holds the seat it reserved there.
  auto [name, password, reservation] = msg::JoinRoom::Read(in);
  if (!in.ok()) return JoinFailed(s, JoinOp::Join, NetError::InvalidArgument);
  now_ = now;
  if (!AdmitJoin(s, JoinOp::Join)) return;
  // Rooms of this node are looked up first. Only an unknown name goes to RedirectJoin, and what
  // that returns decides whether and how the client is told of a failure.
  auto it = rooms_.find(name);
  if (it == rooms_.end()) {
    Redirect r = RedirectJoin(s, name);
    if (r == Redirect::Sent) return;
    return JoinFailed(s, JoinOp::Join, r == Redirect::Full ? NetError::RoomFull : NetError::RoomNotFound);
  }
  JoinExisting(s, *it->second, std::move(password), JoinOp::Join, reservation);
}

void RoomService::HandleJoinRandom(Session& s, WireReader& in) {
  PropertyTable expected = msg::JoinRandom::Read(in).expected;
  if (!in.ok()) return JoinFailed(s, JoinOp::Random, NetError::InvalidArgument);
  // Asked before AdmitJoin, so a request from inside a room does not use up a join token.
  if (s.room) return JoinFailed(s, JoinOp::Random, NetError::InvalidOperation);
  if (!AdmitJoin(s, JoinOp::Random)) return;
  std::vector<Room*> candidates;
  for (auto& [name, room] : rooms_) {
    Room& r = *room;
    // Locked rooms are left out, as a random join brings no password.
    if (r.appVersion != s.appVersion || !r.visible || !r.open || r.locked()) continue;
    if (CheckJoin(s, r) != NetError::Ok) continue;
    // Each expected property must be present in the room with an equal value; other room
    // properties do not matter. With nothing expected, every room still in question matches.
    bool match = std::all_of(expected.begin(), expected.end(), [&](const auto& e) {
      const NetValue* v = r.props.Find(e.first);
      return v && *v == e.second;
    });
    if (match) candidates.push_back(&r);
  }
  // A room whose free seats are all reserved for joins on their way is passed over.
  std::shuffle(candidates.begin(), candidates.end(), rng_);
  // Goes through the shuffled rooms until one gives a seat. Other nodes are tried only when no
  // room here does.
  for (Room* pick : candidates) {
    RoomPlayer* kept = KeptSeat(s, *pick);
    if (kept || !directory_ ||
        directory_->TakeSeat(pick->name, {}, static_cast<int>(pick->players.size()), pick->maxPlayers))
      return Seat(s, *pick, kept, false);
  }
  if (RedirectRandom(s, expected)) return;
  JoinFailed(s, JoinOp::Random, NetError::NoMatchFound);
}

void RoomService::HandleRejoin(Session& s, WireReader& in) {
  auto [name, token] = msg::RejoinRoom::Read(in);
  // The length has to be checked here: the comparison below reads as many bytes from the 16-byte
  // token of the seat as the client sent.
  if (!in.ok() || token.size() != 16) return JoinFailed(s, JoinOp::Join, NetError::InvalidArgument);
  if (s.room) return JoinFailed(s, JoinOp::Join, NetError::InvalidOperation);
  if (!AdmitJoin(s, JoinOp::Join)) return;
  auto it = rooms_.find(name);
  if (it == rooms_.end() || it->second->appVersion != s.appVersion)
    return JoinFailed(s, JoinOp::Join, NetError::RoomNotFound);
  for (auto& [actor, p] : it->second->players) {
    // The token alone gives the seat back. Password, open flag and player limit are not asked
    // again, since the seat has been counted in the room all along. A seat that is active or has
    // expired does not match and ends in NotAllowed.
    if (!p.active() && std::equal(token.begin(), token.end(), p.rejoinToken.begin()))
      return Seat(s, *it->second, &p, false);
  }
  JoinFailed(s, JoinOp::Join, NetError::NotAllowed);
}

// Puts the session in a seat; local joins, rejoins and new rooms all end here. With `rejoined` the
// player keeps the actor number, properties and token of the old seat, otherwise a new seat is
// made. Room and session are brought up to date before the messages, because the snapshot reads
// both.
void RoomService::Seat(Session& s, Room& room, RoomPlayer* rejoined, bool created) {
  if (s.inLobby) s.inLobby = false;
  RoomPlayer* p = rejoined;
  if (!p) {
    // Numbers only go up within a room, so one that is freed is not given to someone else. The
    // ranges of view ids are built on them.
    int actor = room.nextActor++;
    p = &room.players[actor];
    p->actor = actor;
    FillRandom(p->rejoinToken);
  }
  p->client = s.id;
  p->leftBy = 0;
  p->address = s.address;
  p->nick = s.nick;
  // Also for a returning player, who has to apply a new snapshot before the stream goes on.
  p->ready = false;
  p->inactiveUntil = 0;
  room.ReceiversChanged();
  s.room = &room;
  s.actor = p->actor;
  s.streamed = {};
  // The master is 0 in a new room and in one where only kept seats remain. Set before the
  // snapshot, so the client learns from it that it is the master.
  if (room.master == 0) room.master = p->actor;
  room.listDirty = true;
  // The joiner is left out, as the snapshot lists it together with everyone else.
  SendRoom(room, msg::Encode(msg::PlayerJoined{PlayerEntry(*p)}), p->actor);
  SendSnapshot(s, room, created);
}

NetPlayer RoomService::PlayerEntry(const RoomPlayer& p) {
  NetPlayer entry;
  entry.actorNumber = p.actor;
  entry.nickName = p.nick;
  entry.customProperties = p.props;
  entry.isInactive = !p.active();
  return entry;
}

msg::ObjectCreated RoomService::ObjectMessage(const RoomObject& o) {
  msg::ObjectCreated m;
  m.object.viewId = static_cast<int>(o.view);
  m.object.ownerActor = o.owner;
  m.object.templateName = o.templateName;
  m.object.position = {o.position[0], o.position[1], o.position[2]};
  m.object.rotation = {o.rotation[0], o.rotation[1], o.rotation[2], o.rotation[3]};
  m.object.group = o.group;
  m.object.data = o.data;
  m.hasRecord = o.hasRecord;
  m.tick = o.tick;
  m.seq = o.seq;
  m.record = o.record;
  return m;
}

// Sends a new player the state of the room in a fixed order: the room with its players, then each
// object, then SnapshotEnd. Kept seats are listed too, marked inactive, and each object carries
// its last stream record if it has one.
void RoomService::SendSnapshot(Session& s, Room& room, bool created) {
  msg::RoomJoined reply;
  reply.created = created;
  reply.room.name = room.name;
  reply.room.maxPlayers = room.maxPlayers;
  reply.room.isVisible = room.visible;
  reply.room.isOpen = room.open;
  reply.room.isLocked = room.locked();
  reply.room.customProperties = room.props;
  reply.room.lobbyKeys = room.lobbyKeys;
  reply.localActor = s.actor;
  reply.room.masterActor = room.master;
  reply.room.scene = room.scene;
  const auto& rejoin = room.players[s.actor].rejoinToken;
  reply.rejoinToken.assign(rejoin.begin(), rejoin.end());
  reply.chatToken.assign(s.chatToken.begin(), s.chatToken.end());
  for (const auto& [actor, p] : room.players) reply.players.push_back(PlayerEntry(p));
  StampRoomClock(reply, room);
  Send(s.id, msg::Encode(reply));
  // Objects go one per message so a full room never needs one oversized packet.
  for (const auto& [view, o] : room.objects) Send(s.id, msg::Encode(ObjectMessage(o)));
  Send(s.id, msg::Encode(msg::SnapshotEnd{}));
}

void RoomService::OnDisconnect(ClientId client, double now) {
  Session* s = sessions_.Find(client);
  if (!s) return;
  // While the session still exists, since Leave reads the seat from it and looks for later use of
  // the seat by its id.
  if (s->room) Leave(*s, now, false);
  chatTokens_.erase(s->chatToken);
  sessions_.Erase(client);
}

// Takes the session out of its room. The seat stays for config_.inactiveSeconds, or goes at once
// when that is 0 or less. The objects go in either case, the master role passes on if needed, and
// a room without any seat left is deleted.
void RoomService::Leave(Session& s, double now, bool notify) {
  Room& room = *s.room;
  int actor = s.actor;
  s.room = nullptr;
  s.actor = 0;
  s.streamed = {};
  if (notify) Send(s.id, msg::Encode(msg::RoomLeft{}));
  // Objects of a player who left are gone for everyone; a rejoin instantiates anew.
  std::vector<uint32_t> owned;
  // Collected first, because DestroyObject erases from the map this loop walks.
  for (const auto& [view, o] : room.objects)
    if (o.owner == actor) owned.push_back(view);
  for (uint32_t v : owned) DestroyObject(room, v);
  RoomPlayer* p = room.Player(actor);
  // A client of 0 is what makes the seat inactive; leftBy remembers the connection, so KeptSeat
  // can find the seat again.
  p->client = 0;
  p->leftBy = s.id;
  p->ready = false;
  room.ReceiversChanged();
  LeaveRounds(room, actor);
  p->inactiveUntil = now + config_.inactiveSeconds;
  // Only ever moved earlier here. ExpireSeats works out the exact time when it next goes through
  // the seats.
  room.nextSeatExpiry = std::min(room.nextSeatExpiry, p->inactiveUntil);
  // The flag tells the others whether the seat is kept for a return or gone for good.
  SendRoom(room, msg::Encode(msg::PlayerLeft{actor, config_.inactiveSeconds > 0}));
  if (config_.inactiveSeconds <= 0)
    RemovePlayer(room, actor);
  else
    LimitKeptSeats(room, p->address);
  if (onSeatLost_) onSeatLost_(s.id, room.name, now);
  if (room.master == actor) {
    // The lowest active actor takes over. With nobody active the master becomes 0, and the next
    // player seated gets the role.
    room.master = room.LowestActive();
    if (room.master != 0) {
      SendRoom(room, msg::Encode(msg::MasterChanged{room.master}));
    }
  }
  room.listDirty = true;
  // Last, because it frees the room that `room` refers to.
  if (room.players.empty()) DeleteRoom(room.name);
}

// Keeps one address from filling a room with seats nobody sits in. Of the kept seats of that
// address only the keptSeatsPerAddress that run out last stay, and the others are freed early.
void RoomService::LimitKeptSeats(Room& room, PeerAddress address) {
  std::vector<const RoomPlayer*> kept;
  for (const auto& [actor, p] : room.players)
    if (!p.active() && p.address == address) kept.push_back(&p);
  if (static_cast<int>(kept.size()) <= config_.keptSeatsPerAddress) return;
  std::sort(kept.begin(), kept.end(),
            [](const RoomPlayer* a, const RoomPlayer* b) { return a->inactiveUntil < b->inactiveUntil; });
  std::vector<int> freed;
  // With five kept seats and a limit of 3, i takes the values 0 and 1, the two that run out first.
  // Actor numbers are collected because RemovePlayer destroys the players that `kept` points to.
  for (size_t i = 0; i + config_.keptSeatsPerAddress < kept.size(); ++i) freed.push_back(kept[i]->actor);
  for (int actor : freed) {
    RemovePlayer(room, actor);
    SendRoom(room, msg::Encode(msg::PlayerLeft{actor, false}));
  }
}

void RoomService::RemovePlayer(Room& room, int actor) {
  room.players.erase(actor);
  // Needed for an inactive seat as well, so that no list of receivers built earlier is used after
  // the erase.
  room.ReceiversChanged();
  room.listDirty = true;
}

void RoomService::DestroyObject(Room& room, uint32_t view) {
  room.objects.erase(view);
  // Makes the object pointers kept in Session::streamed stale; StreamedObject compares this number
  // before using one.
  ++room.objectErasures;
  SendRoom(room, msg::Encode(msg::ObjectDestroyed{view}));
}

void RoomService::DeleteRoom(const std::string& name) {
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return;
  // Lobbies that were told of the room must hear that it is gone. One that was never listed needs
  // no removal.
  if (it->second->listed) removals_.push_back({name, it->second->appVersion});
  // slotRooms_ and roundsOpen_ hold plain pointers, so both have to let go of the room before the
  // erase below frees it.
  std::erase(slotRooms_[it->second->relaySlot], it->second.get());
  std::erase(roundsOpen_, it->second.get());
  rooms_.erase(it);
}

void RoomService::HandleSetRoomProps(Session& s, WireReader& in) {
  PropertyTable changes = msg::SetRoomProps::Read(in).changes;
  if (!in.ok()) return;
  if (!s.room) return Refuse(s, MsgType::SetRoomProps, NetError::InvalidOperation, "not in a room");
  if (s.room->master != s.actor)
    return Refuse(s, MsgType::SetRoomProps, NetError::NotAllowed, "only the master client changes room properties");
  // Merged into a copy, so changes that would break a limit leave the room as it was. The limits
  // hold for the whole table, not for the changes alone.
  PropertyTable merged = s.room->props;
  merged.Merge(changes);
  if (merged.size() > NetLimits::kMaxProperties || EncodedSize(merged) > NetLimits::kMaxTableBytes)
    return Refuse(s, MsgType::SetRoomProps, NetError::InvalidArgument, "room properties over their size limit");
  s.room->props = std::move(merged);
  s.room->listDirty = true;
  SendRoom(*s.room, msg::Encode(msg::RoomProps{changes}));
}

void RoomService::HandleSetRoomFlags(Session& s, WireReader& in) {
  auto [visible, open] = msg::SetRoomFlags::Read(in);
  if (!in.ok()) return;
  if (!s.room) return Refuse(s, MsgType::SetRoomFlags, NetError::InvalidOperation, "not in a room");
  if (s.room->master != s.actor)
    return Refuse(s, MsgType::SetRoomFlags, NetError::NotAllowed, "only the master client changes the room");
  s.room->visible = visible;
  s.room->open = open;
  // FlushLobby draws the conclusions: a room that was hidden is taken off the lists, one that
  // became visible is added.
  s.room->listDirty = true;
  SendRoom(*s.room, msg::Encode(msg::RoomFlags{visible, open}));
}

void RoomService::HandleSetPlayerProps(Session& s, WireReader& in) {
  auto [actor, changes] = msg::SetPlayerProps::Read(in);
  if (!in.ok()) return;
  if (!s.room) return Refuse(s, MsgType::SetPlayerProps, NetError::InvalidOperation, "not in a room");
  if (actor != s.actor)
    return Refuse(s, MsgType::SetPlayerProps, NetError::NotAllowed,
                  "actor " + std::to_string(actor) + " is not the sender's player");
  // Not null: a session in a room has a seat, since seats are erased only once inactive. The lobby
  // is not marked, because its entries carry no player properties.
  RoomPlayer* p = s.room->Player(s.actor);
  PropertyTable merged = p->props;
  merged.Merge(changes);
  if (merged.size() > NetLimits::kMaxProperties || EncodedSize(merged) > NetLimits::kMaxTableBytes)
    return Refuse(s, MsgType::SetPlayerProps, NetError::InvalidArgument, "player properties over their size limit");
  p->props = std::move(merged);
  SendRoom(*s.room, msg::Encode(msg::PlayerProps{actor, changes}));
}

void RoomService::HandleInstantiate(Session& s, WireReader& in) {
  msg::Instantiate m = msg::Instantiate::Read(in);
  if (!in.ok()) return;
  if (!s.room) return Refuse(s, MsgType::Instantiate, NetError::InvalidOperation, "not in a room");
  auto refuse = [&](NetError e, const std::string& why) { Refuse(s, MsgType::Instantiate, e, why); };
  if (m.group > 255) return refuse(NetError::InvalidArgument, "interest group over 255");
  // Each actor has its own block of view ids, so clients can choose ids without asking and never
  // clash. If kViewsPerActor were 1000, actor 3 could use 3001 to 3999; 3000 is refused for its
  // remainder of 0.
  if (m.view / NetLimits::kViewsPerActor != static_cast<uint32_t>(s.actor) || m.view % NetLimits::kViewsPerActor == 0)
    return refuse(NetError::NotAllowed, "view " + std::to_string(m.view) + " is outside the sender's id range");
  if (s.room->objects.count(m.view))
    return refuse(NetError::InvalidArgument, "view " + std::to_string(m.view) + " exists");
  if (m.templateName.empty()) return refuse(NetError::InvalidArgument, "empty template name");
  if (s.room->ObjectsOwnedBy(s.actor) >= NetLimits::kMaxObjectsPerPlayer)
    return refuse(NetError::InvalidArgument, "too many objects");
  // Encoded once just for its size, as for property tables.
  WireWriter sizeCheck;
  for (const auto& v : m.data) sizeCheck.Value(v);
  if (sizeCheck.size() > NetLimits::kMaxDataBytes)
    return refuse(NetError::InvalidArgument, "instantiate data over its size limit");
  RoomObject o;
  o.view = m.view;
  o.owner = s.actor;
  o.templateName = std::move(m.templateName);
  o.position = {m.position.x, m.position.y, m.position.z};
  o.rotation = {m.rotation.x, m.rotation.y, m.rotation.z, m.rotation.w};
  o.group = static_cast<uint8_t>(m.group);
  o.data = std::move(m.data);
  // Encoded before the object is moved into the room, which would leave nothing in `o` to encode.
  WireWriter created = msg::Encode(ObjectMessage(o));
  s.room->objects[o.view] = std::move(o);
  // Not sent back to the creator. Players who come later get the object in their snapshot.
  SendRoom(*s.room, created, s.actor);
}

void RoomService::HandleDestroy(Session& s, WireReader& in) {
  uint32_t view = msg::Destroy::Read(in).view;
  if (!in.ok()) return;
  if (!s.room) return Refuse(s, MsgType::Destroy, NetError::InvalidOperation, "not in a room");
  auto it = s.room->objects.find(view);
  if (it == s.room->objects.end())
    return Refuse(s, MsgType::Destroy, NetError::InvalidArgument, "no view " + std::to_string(view));
  if (it->second.owner != s.actor)
    return Refuse(s, MsgType::Destroy, NetError::NotAllowed,
                  "view " + std::to_string(view) + " is owned by actor " + std::to_string(it->second.owner));
  DestroyObject(*s.room, view);
}

void RoomService::OnStream(ClientId client, std::span<const msg::StreamRecord> records, double now) {
  Session* s = sessions_.Find(client);
  if (!s) return;
  now_ = now;
  HandleStream(*s, records);
}

// Checks each record on its own, so a bad one does not hold up the others in the packet. Accepted
// records are kept twice: as the object's latest state for snapshots, and encoded in the room's
// pending buffer for the next relay.
void RoomService::HandleStream(Session& s, std::span<const msg::StreamRecord> records) {
  if (!s.room) return;  // records still in flight after a leave are normal
  Room& room = *s.room;
  for (const msg::StreamRecord& r : records) {
    RoomObject* streamed = StreamedObject(s, room, r.view);
    if (!streamed) continue;  // destroyed while the record travelled
    RoomObject& o = *streamed;
    if (o.owner != s.actor) {
      Refuse(s, MsgType::Stream, NetError::NotAllowed,
             "view " + std::to_string(r.view) + " is owned by actor " + std::to_string(o.owner));
      continue;
    }
    ++stats_.recordsIn;
    // Packets may arrive out of order or twice. After seq 7 a record with 6 or 7 is dropped, and 8
    // is taken.
    if (o.hasRecord && r.seq <= o.seq) {
      ++stats_.staleDropped;
      continue;
    }
    o.hasRecord = true;
    o.tick = r.tick;
    o.seq = r.seq;
    record_.Clear();
    r.Write(record_);
    o.record.assign(r.payload.begin(), r.payload.end());
    // An offset rather than a pointer, since the buffer may move as it grows.
    auto offset = static_cast<uint32_t>(room.pendingBytes.size());
    room.pendingBytes.insert(room.pendingBytes.end(), record_.data(), record_.data() + record_.size());
    room.pending.push_back({s.actor, o.group, offset, static_cast<uint32_t>(record_.size()), now_});
    // With one slot the records go out in rounds. With more they normally wait for the room's own
    // tick, unless that is too far off: with earlyHoldMs 20, a record 35 ms ahead of the relay
    // starts a hurried one, while one 15 ms ahead waits.
    if (SlotCount() == 1)
      JoinRound(room, s.actor);
    else if (!std::isfinite(room.hurriedSince) && NextRelayOf(room) - now_ > config_.earlyHoldMs / 1000.0)
      Hurry(room);
  }
}

// Remembers the object of the session's last record to save a lookup. Inserting into the map does
// not move its objects, so the pointer stays good until one is erased, which objectErasures shows.
// Seat and Leave clear it, so it never carries over from another room.
RoomObject* RoomService::StreamedObject(Session& s, Room& room, uint32_t view) {
  Session::Streamed& last = s.streamed;
  if (last.object && last.view == view && last.erasures == room.objectErasures) return last.object;
  auto it = room.objects.find(view);
  if (it == room.objects.end()) return nullptr;
  last = {view, &it->second, room.objectErasures};
  return last.object;
}

// Notes that an owner has written in the current round, and opens one if none is open. If actors
// 1, 2 and 3 made up the last round, the new one waits for three: actor 1 writing makes it two,
// actor 4 changes nothing, and after 2 and 3 the round is complete.
void RoomService::JoinRound(Room& room, int actor) {
  if (room.roundFrom.empty()) {
    room.roundStarted = now_;
    room.roundWaiting = room.lastRoundFrom.size();
    roundsOpen_.push_back(&room);
  }
  // Each owner counts once however many records it sends, otherwise roundWaiting would drop too
  // far.
  if (std::find(room.roundFrom.begin(), room.roundFrom.end(), actor) != room.roundFrom.end()) return;
  room.roundFrom.push_back(actor);
  if (std::find(room.lastRoundFrom.begin(), room.lastRoundFrom.end(), actor) != room.lastRoundFrom.end())
    --room.roundWaiting;
}

bool RoomService::RoundComplete(const Room& room) const {
  // Without a last round there is nobody to wait for, and the round then runs until its time is
  // up.
  return !room.lastRoundFrom.empty() && room.roundWaiting == 0;
}

// Takes a player who left out of the owners the open round waits for. If it had not written yet,
// the count drops, or the round could no longer complete and would run its full wait. If it had,
// JoinRound has counted it already.
void RoomService::LeaveRounds(Room& room, int actor) {
  auto it = std::find(room.lastRoundFrom.begin(), room.lastRoundFrom.end(), actor);
  if (it == room.lastRoundFrom.end()) return;
  room.lastRoundFrom.erase(it);
  bool wrote = std::find(room.roundFrom.begin(), room.roundFrom.end(), actor) != room.roundFrom.end();
  if (!room.roundFrom.empty() && !wrote) --room.roundWaiting;
}

// A round is due a hair before its wait ends, so a read woken for it never just misses it.
double RoomService::RoundDue(const Room& room) const {
  return room.roundStarted + config_.relayWaitMs / 1000.0 - 0.0002;
}

double RoomService::NextRoundDue() const {
  if (SlotCount() != 1) return lateDue_;
  // Rounds open in time order and leave it only by closing, so the first is the oldest.
  if (roundsOpen_.empty()) return std::numeric_limits<double>::infinity();
  return RoundDue(*roundsOpen_.front());
}

size_t RoomService::RelayRounds(double now) {
  size_t before = stats_.streamPackets;
  std::erase_if(roundsOpen_, [&](Room* room) {
    // A round goes out as soon as everyone from the last one has written, or when its time is up.
    if (!RoundComplete(*room) && now < RoundDue(*room)) return false;
    Relay(*room);
    // Those who wrote in this round are the ones the next round waits for.
    room->lastRoundFrom.swap(room->roundFrom);
    room->roundFrom.clear();
    return true;
  });
  return stats_.streamPackets - before;
}

void RoomService::HandleLoadScene(Session& s, WireReader& in) {
  int32_t scene = msg::LoadScene::Read(in).scene;
  if (!in.ok()) return;
  if (!s.room) return Refuse(s, MsgType::LoadScene, NetError::InvalidOperation, "not in a room");
  if (s.room->master != s.actor)
    return Refuse(s, MsgType::LoadScene, NetError::NotAllowed, "only the master client loads a scene");
  if (!NetLimits::IsRoomScene(scene))
    return Refuse(s, MsgType::LoadScene, NetError::InvalidArgument, "scene index is not a city of the game");
  // Stored as well as sent, so players who join later find the scene in their snapshot.
  s.room->scene = scene;
  SendRoom(*s.room, msg::Encode(msg::SceneLoad{scene}), s.actor);
}

void RoomService::HandleInterest(Session& s, WireReader& in) {
  msg::SetInterest interest = msg::SetInterest::Read(in);
  if (!in.ok() || !s.room) return;
  // The new set replaces the old one, so groups left out of the message are no longer received.
  // Receivers points to the player itself, so its list needs no rebuild.
  std::bitset<256> set;
  for (uint8_t g : interest.groups) set.set(g);
  s.room->players[s.actor].groups = set;
}

// What a lobby shows of a room. Kept seats are part of the player count, and of the properties
// only those named in lobbyKeys are given out.
RoomInfo RoomService::ListEntry(const Room& room, bool removed) {
  return {room.name, static_cast<int>(room.players.size()), room.maxPlayers, room.open, room.locked(),
          removed,   room.props.Only(room.lobbyKeys)};
}

void RoomService::SendFullList(Session& s) {
  WireWriter w(MsgType::RoomList);
  for (auto& [name, room] : rooms_) {
    if (!room->visible || room->appVersion != s.appVersion) continue;
    msg::RoomList::WriteEntry(w, ListEntry(*room, false));
    // Measured after the entry is written, so a message may pass 16 KB by part of one entry, and
    // no entry is split.
    if (w.size() > 16 * 1024) {
      Send(s.id, w);
      w = WireWriter(MsgType::RoomList);
    }
  }
  if (directory_)
    for (auto& [name, room] : directory_->remote()) {
      if (!room.visible || room.appVersion != s.appVersion) continue;
      msg::RoomList::WriteEntry(w, ListEntry(room, false));
      if (w.size() > 16 * 1024) {
        Send(s.id, w);
        w = WireWriter(MsgType::RoomList);
      }
    }
  Send(s.id, w);  // an empty list still tells the lobby it has everything
}

void RoomService::FlushLobby() {
  // Changes per app version, written once and sent to every lobby member of that version.
  std::map<std::string, WireWriter> updates;
  auto writer = [&](const std::string& version) -> WireWriter& {
    auto it = updates.find(version);
    if (it == updates.end()) it = updates.emplace(version, WireWriter(MsgType::RoomList)).first;
    return it->second;
  };
  // Removals are written ahead of the live rooms, so a name deleted and opened again since the
  // last flush arrives first as removed and then as listed.
  for (const auto& r : removals_) {
    Room gone;
    gone.name = r.name;
    msg::RoomList::WriteEntry(writer(r.appVersion), ListEntry(gone, true));
  }
  removals_.clear();
  for (auto& [name, room] : rooms_) {
    if (!room->listDirty) continue;
    room->listDirty = false;
    if (room->visible) {
      msg::RoomList::WriteEntry(writer(room->appVersion), ListEntry(*room, false));
      // Remembered so that hiding or deleting the room later sends a removal. A room hidden from
      // the start is never mentioned.
      room->listed = true;
    } else if (room->listed) {
      msg::RoomList::WriteEntry(writer(room->appVersion), ListEntry(*room, true));
      room->listed = false;
    }
  }
  if (updates.empty()) return;
  sessions_.ForEach([&](ClientId id, Session& s) {
    if (s.inLobby)
      if (auto it = updates.find(s.appVersion); it != updates.end()) Send(id, it->second);
  });
}

// Sends the room's pending records to each receiver, packed into as few packets as the budget
// allows while keeping their order, and then empties the buffer. It can be called at any time;
// without pending records it only resets hurriedSince.
void RoomService::Relay(Room& room, bool late) {
  room.hurriedSince = std::numeric_limits<double>::infinity();
  if (room.pending.empty()) return;
  // Clients time their sends by the room's relay packets, so those that do not leave at
  // the relay say so.
  auto start = [this, late] {
    batch_.Clear();
    batch_.Type(late ? MsgType::LateStreamBatch : MsgType::StreamBatch);
  };
  for (const auto& rec : room.pending) counters_.relayDelay.Add(now_ - rec.arrived, now_);
  for (const Room::Receiver& to : room.Receivers()) {
    start();
    size_t records = 0;
    for (const auto& rec : room.pending) {
      // Nobody gets their own records back. Group 0 goes to everyone, other groups only to players
      // who asked for them.
      if (rec.from == to.actor || (rec.group != 0 && !to.player->groups[rec.group])) continue;
      // With a budget of 1200, a batch of 1100 bytes is sent before a record of 150 is added. The
      // test on `records` lets a single record over the budget go out alone instead of sending an
      // empty batch first.
      if (records > 0 && batch_.size() + rec.size > NetLimits::kStreamPacketBudget) {
        Send(to.client, batch_, false);
        ++stats_.streamPackets;
        start();
        records = 0;
      }
      batch_.Raw({room.pendingBytes.data() + rec.offset, rec.size});
      ++records;
      ++stats_.recordsRelayed;
    }
    if (records > 0) {
      Send(to.client, batch_, false);
      ++stats_.streamPackets;
    }
  }
  // Cleared together, since the offsets in `pending` point into `pendingBytes`.
  room.pending.clear();
  room.pendingBytes.clear();
}

size_t RoomService::SlotCount() const { return static_cast<size_t>(config_.RoomTickSlots()); }

// The slot with the fewest rooms, the first of them on a tie, so the relay work is spread evenly
// over the ticks.
size_t RoomService::QuietestSlot() const {
  auto fewest = std::min_element(slotRooms_.begin(), slotRooms_.end(),
                                 [](const auto& a, const auto& b) { return a.size() < b.size(); });
  return static_cast<size_t>(fewest - slotRooms_.begin());
}

size_t RoomService::SlotAt(double tickDue) const {
  auto slots = static_cast<int64_t>(SlotCount());
  // Rounded to the nearest tick number, so a due time slightly off still gives the right slot. At
  // 60 ticks a second and 3 slots, 2.05 s is tick 123 and slot 0. The double modulo below keeps
  // the result from being negative.
  int64_t number = std::llround(tickDue * std::max(1, config_.tickRate));
  return static_cast<size_t>((number % slots + slots) % slots);
}

double RoomService::NextRelayOf(const Room& room) const {
  const double tick = 1.0 / std::max(1, config_.tickRate);
  const auto slots = static_cast<int64_t>(SlotCount());
  // The room relays on the first tick after now whose number falls in its slot.
  int64_t next = static_cast<int64_t>(std::floor(now_ / tick)) + 1;
  // At 60 ticks a second, 3 slots and a now_ of 2.051 s, the next tick is 124, in slot 1. A room
  // in slot 0 is two ticks further on, so it relays at tick 126, which is 2.1 s.
  next += ((static_cast<int64_t>(room.relaySlot) - next % slots) % slots + slots) % slots;
  return static_cast<double>(next) * tick;
}

// Starts the short wait after which RelayBetweenTicks sends the room's records. lateDue_ keeps the
// earliest such moment of all rooms, so a later room does not push it back.
void RoomService::Hurry(Room& room) {
  room.hurriedSince = now_;
  lateDue_ = std::min(lateDue_, now_ + config_.lateGatherMs / 1000.0);
}

template <typename M>
void RoomService::StampRoomClock(M& m, const Room& room) const {
  const auto slots = static_cast<int64_t>(SlotCount());
  const double tick = 1.0 / std::max(1, config_.tickRate);
  double until = std::max(0.0, NextRelayOf(room) - now_);
  m.hasClock = true;
  // The time between two relays of the same room, not one service tick: 3 slots at 60 ticks a
  // second give 50000.
  m.tickMicros = static_cast<uint32_t>(std::lround(static_cast<double>(slots) * tick * 1e6));
  m.untilRelayMicros = static_cast<uint32_t>(std::lround(until * 1e6));
}

// The regular beat of the service. Password results come first, so their joins are part of this
// tick; then come the relays and expired seats, and the lobby last, so it sees all that changed
// before it.
void RoomService::Tick(double now) {
  FinishPasswords(now);
  now_ = now;
  lastSlot_ = SlotAt(now);
  // With 4 slots, the tick of slot 1 first sends what waits in slots 0 and 3, marked late, and
  // then relays slot 1 itself.
  const size_t slots = SlotCount();
  if (slots == 1) RelayRounds(now);
  // Records that reached a room less than half a room tick after its relay (a client a
  // little late) go out on the next tick instead of a whole room tick later.
  for (size_t back = 1; back <= slots / 2; ++back) RelaySlot((lastSlot_ + slots - back) % slots);
  // A tick visits only the rooms of its slot: their relay, and their seats whose time
  // ran out, a room tick late at most. A copy, since emptied rooms leave the slot.
  std::vector<Room*> due = slotRooms_[lastSlot_];
  for (Room* room : due) {
    // With a single slot RelayRounds above has done the relaying, and a round still open must be
    // left to fill.
    if (slots > 1) Relay(*room);
    ExpireSeats(*room, now);
    // The name is copied because DeleteRoom frees the room that holds it.
    if (room->players.empty()) DeleteRoom(std::string(room->name));
  }
  FlushLobby();
}

// Sends what should not wait for a tick, and returns the number of packets sent: rounds that are
// ready with one slot, otherwise the rooms put forward by Hurry whose wait is over.
size_t RoomService::RelayBetweenTicks(double now) {
  now_ = now;
  if (SlotCount() == 1) return RelayRounds(now);
  size_t before = stats_.streamPackets;
  // Worked out anew from the rooms that are still waiting, so rooms relayed since no longer count.
  lateDue_ = std::numeric_limits<double>::infinity();
  // A hair early, so a read woken for the moment never just misses it.
  const double gather = config_.lateGatherMs / 1000.0 - 0.0002;
  for (const std::vector<Room*>& slot : slotRooms_)
    for (Room* room : slot) {
      if (!std::isfinite(room->hurriedSince)) continue;
      // With lateGatherMs 5, a room hurried at 1.000 s is due at 1.0048 s. Records that come in
      // until then go out in the same relay.
      double due = room->hurriedSince + gather;
      if (now_ < due) {
        lateDue_ = std::min(lateDue_, due);
        continue;
      }
      Relay(*room, true);
    }
  return stats_.streamPackets - before;
}

size_t RoomService::RelaySlot(size_t slot) {
  size_t before = stats_.streamPackets;
  for (Room* room : slotRooms_[slot]) Relay(*room, true);
  return stats_.streamPackets - before;
}

void RoomService::ExpireSeats(Room& room, double now) {
  // nextSeatExpiry may be too early, as when the player has come back, but not too late. At worst
  // the seats are gone through once for nothing, and the time is then set from those still kept.
  if (now < room.nextSeatExpiry) return;
  room.nextSeatExpiry = std::numeric_limits<double>::infinity();
  std::vector<int> expired;
  for (const auto& [actor, p] : room.players) {
    if (p.active()) continue;
    if (p.inactiveUntil <= now)
      expired.push_back(actor);
    else
      room.nextSeatExpiry = std::min(room.nextSeatExpiry, p.inactiveUntil);
  }
  for (int actor : expired) {
    RemovePlayer(room, actor);
    SendRoom(room, msg::Encode(msg::PlayerLeft{actor, false}));
  }
}

}  // namespace trelvona

namespace trelvona {

// Leads from a chat token to the session behind it. The nick is read at the time of asking, so a
// later change shows in the next answer.
std::optional<RoomService::ChatIdentity> RoomService::ChatIdentityOf(const std::string& token) const {
  auto it = chatTokens_.find(token);
  if (it == chatTokens_.end()) return std::nullopt;
  const Session* s = sessions_.Find(it->second);
  if (!s) return std::nullopt;
  return ChatIdentity{s->id, s->nick};
}

bool RoomService::SeatedIn(ClientId roomClient, const std::string& room) const {
  const Session* s = sessions_.Find(roomClient);
  return s && s->room && s->room->name == room;
}

// Tells every client once that the server is closing, with the seconds rounded up, so 12.3 is sent
// as 13. Rooms keep running, while AdmitJoin and FinishPassword turn new entries away from now on.
void RoomService::Drain(double seconds) {
  if (draining_) return;
  draining_ = true;
  WireWriter w = msg::Encode(msg::ServerDraining{static_cast<uint32_t>(std::max(0.0, std::ceil(seconds)))});
  sessions_.ForEach([&](ClientId id, Session&) { Send(id, w); });
}

size_t RoomService::ActivePlayers() const {
  size_t n = 0;
  for (const auto& [name, room] : rooms_) n += static_cast<size_t>(room->ActiveCount());
  return n;
}

size_t RoomService::KeptSeats() const {
  size_t n = 0;
  // The seats without a connection: everyone in the room less the active ones.
  for (const auto& [name, room] : rooms_) n += room->players.size() - static_cast<size_t>(room->ActiveCount());
  return n;
}

}  // namespace trelvona
