/*
 * Shares this node's rooms and chat users with other nodes through Redis keys that expire, and
 * gathers the other nodes' rooms in return. A thread of its own writes, reads and listens on two
 * connections, in rounds run by Cycle. The caller's thread has a third connection for claims,
 * seats and messages that need an answer at once. The two sides meet in posted_ and found_, under
 * mutex_: Update hands over the current rooms and users and takes what was found. Update also sets
 * the time by which the caller's side spaces its connection attempts, so it has to be called
 * regularly.
 */
#include "server/node_directory.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <utility>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/service_log.h"

namespace trelvona {
namespace {

const char* const kRoomIndex = "trelvona:rooms";
const char* const kLobbyChannel = "trelvona:lobby";
// Read cuts the user's name out of a channel by the length of this prefix.
const std::string kStatusChannel = "trelvona:status:";
std::string ClaimKey(const std::string& room) { return "trelvona:room:" + room; }
std::string EntryKey(const std::string& room) { return "trelvona:roomdata:" + room; }
std::string SeatsKey(const std::string& room) { return "trelvona:seats:" + room; }
std::string ReservedKey(const std::string& room) { return "trelvona:reserved:" + room; }
std::string UserKey(const std::string& user) { return "trelvona:user:" + user; }
std::string UserStatusKey(const std::string& user) { return "trelvona:userstatus:" + user; }
// kSendToUserScript spells this prefix out again, so the two have to change together.
std::string NodeChannel(const std::string& node) { return "trelvona:to:" + node; }

// Sets the claim when it is free or already this node's; 1 when the node holds it.
const char* const kClaimScript =
    "local v = redis.call('get', KEYS[1]) "
    "if v == false or v == ARGV[1] then redis.call('set', KEYS[1], ARGV[1], 'px', ARGV[2]) return 1 end return 0";
// Claims the room's name and, only while it is held, lists the room with its seat count.
const char* const kListScript =
    "local v = redis.call('get', KEYS[1]) "
    "if v ~= false and v ~= ARGV[1] then return 0 end "
    "redis.call('set', KEYS[1], ARGV[1], 'px', ARGV[2]) "
    "redis.call('set', KEYS[2], ARGV[3], 'px', ARGV[2]) "
    "redis.call('sadd', KEYS[3], ARGV[4]) "
    "redis.call('hset', KEYS[4], 'max', ARGV[5], 'seated', ARGV[6]) "
    "redis.call('pexpire', KEYS[4], ARGV[2]) "
    "return 1";
// Removes the room's keys only while the claim is this node's.
const char* const kReleaseScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then redis.call('del', KEYS[1], KEYS[2], KEYS[4], KEYS[5]) "
    "redis.call('srem', KEYS[3], ARGV[2]) end return 1";
// Reservations are a sorted set of tokens by the time they run out; the expired ones go
// first whenever seats are counted.
const char* const kExpireReservations =
    "local t = redis.call('time') local now = t[1] * 1000 + math.floor(t[2] / 1000) "
    "redis.call('zremrangebyscore', KEYS[2], '-inf', now) ";
// Reserves a seat of a room still held by the node that lists it: 1 held, 0 full, -1 gone.
const std::string kReserveScript = std::string(kExpireReservations) +
                                   "if redis.call('get', KEYS[3]) ~= ARGV[1] then return -1 end "
                                   "local max = tonumber(redis.call('hget', KEYS[1], 'max') or '0') "
                                   "local seated = tonumber(redis.call('hget', KEYS[1], 'seated') or '0') "
                                   "if seated + redis.call('zcard', KEYS[2]) >= max then return 0 end "
                                   "redis.call('zadd', KEYS[2], now + ARGV[3], ARGV[2]) "
                                   "redis.call('pexpire', KEYS[2], ARGV[3] + 1000) "
                                   "return 1";
// The room's node seats a joiner: its reservation, or a seat no reservation holds.
const std::string kTakeSeatScript =
    std::string(kExpireReservations) +
    "local held = ARGV[1] ~= '' and redis.call('zrem', KEYS[2], ARGV[1]) == 1 "
    "if not held and tonumber(ARGV[2]) + redis.call('zcard', KEYS[2]) >= tonumber(ARGV[3]) then return 0 end "
    "redis.call('hset', KEYS[1], 'max', ARGV[3], 'seated', tonumber(ARGV[2]) + 1) "
    "redis.call('pexpire', KEYS[1], ARGV[4]) "
    "return 1";
// Removes a chat user's keys only while the claim is this node's.
const char* const kReleaseUserScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then redis.call('del', KEYS[1], KEYS[2]) end return 1";
// Publishes to the channel of the node that holds the user; 0 when none does.
const char* const kSendToUserScript =
    "local n = redis.call('get', KEYS[1]) if n == false then return 0 end "
    "return redis.call('publish', 'trelvona:to:' .. n, ARGV[1])";

// Owns one hiredis reply and frees it. An error reply tests false like a null one but is still
// held, so r tells a broken connection (null) from a command Redis refused.
struct Reply {
  redisReply* r = nullptr;
  explicit Reply(void* raw) : r(static_cast<redisReply*>(raw)) {}
  ~Reply() {
    if (r) freeReplyObject(r);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  explicit operator bool() const { return r != nullptr && r->type != REDIS_REPLY_ERROR; }
};

std::string RandomId() {
  std::random_device rd;
  const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 12; ++i) id += hex[rd() % 16];
  return id;
}

// Splits at the last colon so that an IPv6 host keeps its own: "[::1]:6379" gives host ::1 and
// port 6379. The characters stoi used must be all that follow the colon, which turns away "6379x";
// an empty port makes stoi throw and ends in false.
bool SplitHostPort(const std::string& text, std::string* host, int* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *host = text.substr(0, colon);
  if (host->size() > 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  try {
    size_t used = 0;
    *port = std::stoi(text.substr(colon + 1), &used);
    return used == text.size() - colon - 1 && *port > 0 && *port < 65536;
  } catch (...) {
    return false;
  }
}

std::string Text(const redisReply* r) { return std::string(r->str, r->len); }

// hiredis takes a command as separate pointers and lengths.
struct Argv {
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  // Keeps pointers into args, so args has to outlive it and stay unchanged until hiredis has
  // formatted the command.
  explicit Argv(const std::vector<std::string>& args) {
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
  }
  int count() const { return static_cast<int>(argv.size()); }
};

void* Command(redisContext* c, const std::vector<std::string>& args) {
  Argv a(args);
  return redisCommandArgv(c, a.count(), a.argv.data(), a.lens.data());
}

}  // namespace

NodeDirectory::NodeDirectory(std::string redis, std::string advertise, double ttlSeconds, double reservationSeconds)
    : advertise_(std::move(advertise)),
      nodeId_(RandomId()),
      ttlMs_(static_cast<long long>(ttlSeconds * 1000)),
      reservationMs_(static_cast<long long>(reservationSeconds * 1000)) {
  if (!SplitHostPort(redis, &redisHost_, &redisPort_))
    ServiceLog::Error("directory: \"" + redis + "\" is not HOST:PORT");
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The first registration happens before the node takes players, as it did on the
  // caller's thread.
  Cycle(Clock());
  thread_ = std::thread([this] { Work(); });
}

NodeDirectory::~NodeDirectory() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  // After the join the worker's members can be used here without a lock. The empty list below
  // makes WriteLocal release each room it had written.
  thread_.join();
  // A node that stops in order takes its rooms and users out of the directory at once.
  if (writer_) WriteLocal(nextRefresh_, {});
  // Goes over a copy because ReleaseUser erases from users_. It has to follow WriteLocal, whose
  // refresh claims the worker's users once more.
  for (auto users = users_; const auto& [user, status] : users) ReleaseUser(user);
  if (command_) redisFree(command_);
  Disconnect();
  if (wakeFd_ >= 0) close(wakeFd_);
}

double NodeDirectory::Clock() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Connecting and each later read or write give up after 300 ms, so a silent Redis holds its caller
// only that long per step. The returned context belongs to the caller.
redisContext* NodeDirectory::Open() const {
  timeval timeout{0, 300 * 1000};
  redisContext* c = redisConnectWithTimeout(redisHost_.c_str(), redisPort_, timeout);
  if (!c || c->err) {
    if (c) redisFree(c);
    return nullptr;
  }
  redisSetTimeout(c, timeout);
  return c;
}

// ---- the caller's side ----------------------------------------------------------------

bool NodeDirectory::ConnectNow() {
  if (command_) return true;
  // Tries at most every 0.2 s by the time of the last Update, so a run of calls during an outage
  // pays for one failed connect, not one each. Port 0 means no try at all.
  if (redisPort_ == 0 || now_ < nextUrgentConnect_) return false;
  nextUrgentConnect_ = now_ + 0.2;
  command_ = Open();
  return command_ != nullptr;
}

void NodeDirectory::DropCommand() {
  if (command_) redisFree(command_);
  command_ = nullptr;
}

// The caller owns the reply and has to free it, as Reply does. Null stands for no connection, a
// broken one or a refused command; only a broken one is dropped, since a hiredis context can't be
// used again after an I/O error.
redisReply* NodeDirectory::Run(const std::vector<std::string>& args) {
  if (!ConnectNow()) return nullptr;
  auto* r = static_cast<redisReply*>(Command(command_, args));
  if (!r) {
    DropCommand();
    return nullptr;
  }
  if (r->type == REDIS_REPLY_ERROR) {
    ServiceLog::Warning("directory: Redis refused " + args[0] + ": " + Text(r));
    freeReplyObject(r);
    return nullptr;
  }
  return r;
}

// Gives failed for no connection, a refused command and a reply of another type alike, so each
// caller picks the answer that suits an outage.
long long NodeDirectory::RunInteger(const std::vector<std::string>& args, long long failed) {
  Reply r(Run(args));
  return r && r.r->type == REDIS_REPLY_INTEGER ? r.r->integer : failed;
}

// Answers yes whenever Redis can't be asked, so an outage blocks no room. The list script claims
// the name again once the worker reaches Redis, and may then be refused.
bool NodeDirectory::Claim(const std::string& room) {
  if (!ConnectNow()) return true;
  return RunInteger({"EVAL", kClaimScript, "1", ClaimKey(room), nodeId_, std::to_string(ttlMs_)}, 1) == 1;
}

// Counts reserved seats as taken: with max 8 and 6 seated, the first reservation sees 6 and the
// second 7, both held; the third sees 8 and gets Full. A room whose claim is no longer room.node's
// gives Gone, even if another node now holds the name.
NodeDirectory::Reservation NodeDirectory::Reserve(const ListedRoom& room, std::string* token) {
  if (!ConnectNow()) return Reservation::NoDirectory;
  *token = RandomId() + RandomId();
  long long r = RunInteger({"EVAL", kReserveScript, "3", SeatsKey(room.name), ReservedKey(room.name),
                            ClaimKey(room.name), room.node, *token, std::to_string(reservationMs_)},
                           -2);
  switch (r) {
    case 1: return Reservation::Held;
    case 0: return Reservation::Full;
    case -1: return Reservation::Gone;
    default: return Reservation::NoDirectory;
  }
}

// Takes the joiner's own reservation out before counting. With 7 of 8 seated and one reservation
// left, its holder gets in, while a joiner without a token sees 7 + 1 and is refused. A token that
// has run out counts as none. Without Redis the answer is yes, with no look at maxPlayers.
bool NodeDirectory::TakeSeat(const std::string& room, const std::string& token, int seated, int maxPlayers) {
  if (!ConnectNow()) return true;
  return RunInteger({"EVAL", kTakeSeatScript, "2", SeatsKey(room), ReservedKey(room), token, std::to_string(seated),
                     std::to_string(maxPlayers), std::to_string(ttlMs_)},
                    1) == 1;
}

void NodeDirectory::ReturnSeat(const std::string& room, const std::string& token) {
  if (!token.empty()) RunInteger({"ZREM", ReservedKey(room), token}, 0);
}

bool NodeDirectory::ClaimUser(const std::string& user) {
  if (!ConnectNow()) {
    // Creates the entry with an empty status if there is none. From here Update passes the user to
    // the worker, which claims it once Redis is back.
    users_[user];
    return true;
  }
  bool ours = RunInteger({"EVAL", kClaimScript, "1", UserKey(user), nodeId_, std::to_string(ttlMs_)}, 1) == 1;
  if (ours) users_[user];
  return ours;
}

void NodeDirectory::ReleaseUser(const std::string& user) {
  if (!users_.erase(user)) return;
  RunInteger({"EVAL", kReleaseUserScript, "2", UserKey(user), UserStatusKey(user), nodeId_}, 0);
}

// True only if the holder's channel had a subscriber; no holder, a failed call and a node no
// longer listening all give false. The payload reaches that node as a delivery with an empty first
// field.
bool NodeDirectory::SendToUser(const std::string& user, const std::string& payload) {
  return RunInteger({"EVAL", kSendToUserScript, "1", UserKey(user), payload}, 0) > 0;
}

void NodeDirectory::SetUserStatus(const std::string& user, const std::string& status) {
  auto it = users_.find(user);
  if (it == users_.end()) return;
  it->second = status;
  // The key answers later UserStatuses calls, the message tells followers now. The node id ahead
  // of the newline lets Read skip what its own node published. WriteLocal renews only statuses
  // that aren't empty, so the key of an empty one runs out after the ttl.
  RunInteger({"SET", UserStatusKey(user), status, "PX", std::to_string(ttlMs_)}, 0);
  RunInteger({"PUBLISH", kStatusChannel + user, nodeId_ + "\n" + status}, 0);
}

// One MGET answers for all users, in the order asked. A user without a status and a failed call
// both leave nullopt in that place, so the result is as long as users.
std::vector<std::optional<std::string>> NodeDirectory::UserStatuses(const std::vector<std::string>& users) {
  std::vector<std::optional<std::string>> out(users.size());
  if (users.empty()) return out;
  std::vector<std::string> args{"MGET"};
  for (const auto& u : users) args.push_back(UserStatusKey(u));
  Reply r(Run(args));
  if (!r || r.r->type != REDIS_REPLY_ARRAY || r.r->elements != users.size()) return out;
  for (size_t i = 0; i < users.size(); ++i)
    if (r.r->element[i]->type == REDIS_REPLY_STRING) out[i] = Text(r.r->element[i]);
  return out;
}

void NodeDirectory::Follow(const std::string& user) {
  // Only the first Follow and the last Unfollow of a user change the set, so only they wake the
  // worker.
  if (followed_[user]++ == 0) PostFollowed();
}

void NodeDirectory::Unfollow(const std::string& user) {
  auto it = followed_.find(user);
  if (it == followed_.end() || --it->second > 0) return;
  followed_.erase(it);
  PostFollowed();
}

void NodeDirectory::PostFollowed() {
  {
    std::lock_guard lock(mutex_);
    // Posts the whole set, not the single step, so the worker may miss a post in between and still
    // end up right.
    posted_.followed.clear();
    for (const auto& [user, n] : followed_) posted_.followed.insert(user);
    posted_.followedChanged = true;
  }
  Wake();
}

std::vector<NodeDirectory::Delivery> NodeDirectory::TakeDeliveries() { return std::exchange(deliveries_, {}); }

bool NodeDirectory::Due(double now) { return now >= nextCheck_; }

// Posts copies of the full state; a post the worker hasn't taken yet is simply replaced. changes
// may be null, but then the changes found so far are lost, since found_ has been emptied.
void NodeDirectory::Update(double now, const std::vector<ListedRoom>& local, std::vector<Change>* changes) {
  nextCheck_ = now + 0.1;
  now_ = now;
  Found found;
  {
    std::lock_guard lock(mutex_);
    posted_.fresh = true;
    posted_.local = local;
    posted_.users = users_;
    std::swap(found, found_);
  }
  Wake();
  if (found.remote) remote_ = std::move(*found.remote);
  if (changes) changes->insert(changes->end(), found.changes.begin(), found.changes.end());
  deliveries_.insert(deliveries_.end(), std::make_move_iterator(found.deliveries.begin()),
                     std::make_move_iterator(found.deliveries.end()));
}

// ---- the directory's thread -----------------------------------------------------------

void NodeDirectory::Wake() {
  if (wakeFd_ < 0) return;
  uint64_t one = 1;
  // Writes add up in the eventfd's counter, so a wake sent before the worker reaches poll makes
  // that poll return at once.
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void NodeDirectory::Work() {
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      if (posted_.fresh) {
        posted_.fresh = false;
        local_ = std::move(posted_.local);
        localUsers_ = std::move(posted_.users);
      }
      if (posted_.followedChanged) {
        posted_.followedChanged = false;
        localFollowed_ = posted_.followed;
      }
    }
    Cycle(Clock());
    // Until the next post, an announcement or message on the channels, or the next
    // refresh (renewals are due every few tenths of a second).
    pollfd p[2] = {{wakeFd_, POLLIN, 0}, {events_ ? events_->fd : -1, POLLIN, 0}};
    poll(p, 2, 100);
    if (p[0].revents & POLLIN) {
      uint64_t count = 0;
      // One read sets the counter back to zero; otherwise each later poll would return at once.
      [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
    }
  }
}

// A step may close the connections, which is why writer_ is tested again in between. If the round
// ends without Redis, the remote rooms go now and not a round later.
void NodeDirectory::Cycle(double now) {
  if (!Connect(now)) {
    LoseRemote();
    return;
  }
  FollowChannels();
  bool announced = Read();
  if (writer_) WriteLocal(now, local_);
  if (writer_ && (announced || now >= nextRead_)) {
    nextRead_ = now + 1.0;
    ReadRemote();
  }
  if (!writer_) LoseRemote();
}

bool NodeDirectory::Connect(double now) {
  // writer_ stands for both connections: outside this method either both are open or neither is,
  // as a failure closes the two through Disconnect.
  if (writer_) return true;
  if (redisPort_ == 0 || now < nextConnect_) return false;
  nextConnect_ = now + 1.0;
  writer_ = Open();
  if (!writer_ || !Subscribe()) {
    Disconnect();
    return false;
  }
  ServiceLog::Info("directory: node " + nodeId_ + " at " + advertise_ + " registered with Redis at " + redisHost_ +
                   ":" + std::to_string(redisPort_));
  written_.clear();  // a restarted Redis has none of it
  renewDue_.clear();
  nextRefresh_ = nextRead_ = now;
  return true;
}

bool NodeDirectory::Subscribe() {
  // A connection of its own, as one that has subscribed can no longer run ordinary commands.
  events_ = Open();
  subscribed_.clear();
  if (!events_) return false;
  std::vector<std::string> args{"SUBSCRIBE", kLobbyChannel, NodeChannel(nodeId_)};
  for (const std::string& user : localFollowed_) args.push_back(kStatusChannel + user);
  // The other channels' confirmations follow; Read passes over them.
  Reply sub(Command(events_, args));
  if (!sub) return false;
  subscribed_ = localFollowed_;
  return true;
}

// Sends only the difference between followed and subscribed users. The confirmations aren't
// awaited here; Read meets them later and skips them, because their third element is a number.
void NodeDirectory::FollowChannels() {
  if (!events_ || subscribed_ == localFollowed_) return;
  auto change = [&](const std::string& user, bool on) {
    std::string channel = kStatusChannel + user;
    redisAppendCommand(events_, on ? "SUBSCRIBE %b" : "UNSUBSCRIBE %b", channel.data(), channel.size());
  };
  for (const std::string& user : localFollowed_)
    if (!subscribed_.count(user)) change(user, true);
  for (const std::string& user : subscribed_)
    if (!localFollowed_.count(user)) change(user, false);
  int done = 0;
  while (!done)
    if (redisBufferWrite(events_, &done) != REDIS_OK) return Disconnect();
  subscribed_ = localFollowed_;
}

void NodeDirectory::Disconnect() {
  if (writer_) {
    redisFree(writer_);
    ServiceLog::Warning("directory: lost Redis at " + redisHost_ + ":" + std::to_string(redisPort_) +
                        ", trying again every second");
  }
  if (events_) redisFree(events_);
  writer_ = events_ = nullptr;
  subscribed_.clear();
}

void NodeDirectory::LoseRemote() {
  // Without the directory no other node's room can be joined; the lobby drops them
  // until Redis is back.
  if (read_.empty()) return;
  std::lock_guard lock(mutex_);
  // read_ is emptied below, so the removals go out once per outage, not in each round.
  for (auto& [name, room] : read_) found_.changes.push_back({room, true});
  read_.clear();
  found_.remote = read_;
}

bool NodeDirectory::Read() {
  if (!events_) return false;
  pollfd p{events_->fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (redisBufferRead(events_) != REDIS_OK) {
    Disconnect();
    return false;
  }
  bool announced = false;
  std::vector<Delivery> deliveries;
  void* raw = nullptr;
  // Takes the messages that are complete; the start of one still on its way stays in the reader
  // until the next call.
  while (redisGetReplyFromReader(events_, &raw) == REDIS_OK && raw) {
    Reply r(raw);
    raw = nullptr;
    const redisReply* m = r.r;
    if (m->type != REDIS_REPLY_ARRAY || m->elements != 3 || m->element[0]->type != REDIS_REPLY_STRING ||
        m->element[1]->type != REDIS_REPLY_STRING || m->element[2]->type != REDIS_REPLY_STRING ||
        Text(m->element[0]) != "message")
      continue;  // a subscription's confirmation
    std::string channel = Text(m->element[1]);
    if (channel == kLobbyChannel) {
      announced = true;
    } else if (channel.starts_with(kStatusChannel)) {
      // A status change of a followed user, but not this node's own.
      std::string payload = Text(m->element[2]);
      size_t nl = payload.find('\n');
      // A payload of ab12, newline, online gives the status "online" from node ab12. The split is
      // at the first newline, so a status may hold more of them.
      if (nl != std::string::npos && payload.compare(0, nl, nodeId_) != 0)
        deliveries.push_back({channel.substr(kStatusChannel.size()), payload.substr(nl + 1)});
    } else {
      deliveries.push_back({"", Text(m->element[2])});
    }
  }
  if (!deliveries.empty()) {
    std::lock_guard lock(mutex_);
    for (auto& d : deliveries) found_.deliveries.push_back(std::move(d));
  }
  return announced;
}

// Writes rooms that are new, changed or due, and releases those that left local, in one batch.
// written_ holds the bytes last accepted for each room, renewDue_ the time its next renewal is
// due.
void NodeDirectory::WriteLocal(double now, const std::vector<ListedRoom>& local) {
  // Three periods fit in a short ttl: 1500 ms gives 0.5 s. From 3000 ms up the period stays at 1
  // s.
  const double period = std::min(1.0, static_cast<double>(ttlMs_) / 3000.0);
  bool refresh = now >= nextRefresh_;
  if (refresh) nextRefresh_ = now + period;
  struct Write {
    const ListedRoom* room;
    std::string entry;
    bool renewal;
  };
  std::vector<Write> writes;
  std::set<std::string> present;
  for (const ListedRoom& room : local) {
    present.insert(room.name);
    std::string entry = Encode(room);
    auto it = written_.find(room.name);
    bool changed = it == written_.end() || it->second != entry;
    auto due = renewDue_.find(room.name);
    bool renew = due == renewDue_.end() || now >= due->second;
    if (changed || renew) writes.push_back({&room, std::move(entry), !changed});
  }
  std::vector<std::string> gone;
  for (auto& [name, entry] : written_)
    if (!present.count(name)) gone.push_back(name);
  if (writes.empty() && gone.empty() && !refresh) return;

  // One round trip for everything: the node, each room claimed and listed by one script,
  // the rooms that went, the announcement, the chat users.
  const std::string ttl = std::to_string(ttlMs_);
  size_t replies = 0;
  auto append = [&](const std::vector<std::string>& args) {
    Argv a(args);
    redisAppendCommandArgv(writer_, a.count(), a.argv.data(), a.lens.data());
    ++replies;
  };
  if (refresh) append({"SET", "trelvona:node:" + nodeId_, advertise_, "PX", ttl});
  // Replies are found by position. A refresh with two writes and one room gone queues the node at
  // 0, the writes at 1 and 2, the release at 3 and the announcement at 4, so firstUser is 5.
  size_t firstWrite = replies;
  for (const Write& w : writes) {
    const ListedRoom& r = *w.room;
    append({"EVAL", kListScript, "4", ClaimKey(r.name), EntryKey(r.name), kRoomIndex, SeatsKey(r.name), nodeId_, ttl,
            w.entry, r.name, std::to_string(r.maxPlayers), std::to_string(r.players)});
  }
  for (const std::string& name : gone)
    append({"EVAL", kReleaseScript, "5", ClaimKey(name), EntryKey(name), kRoomIndex, SeatsKey(name), ReservedKey(name),
            nodeId_, name});
  // Renewals alone aren't announced, as an announcement makes the nodes that hear it read the
  // whole list again.
  bool announce = !gone.empty();
  for (const Write& w : writes) {
    auto it = written_.find(w.room->name);
    if (it == written_.end() || it->second != w.entry) announce = true;
  }
  if (announce) append({"PUBLISH", kLobbyChannel, nodeId_});
  size_t firstUser = replies;
  if (refresh)
    for (const auto& [user, status] : localUsers_) {
      append({"EVAL", kClaimScript, "1", UserKey(user), nodeId_, ttl});
      if (!status.empty()) append({"SET", UserStatusKey(user), status, "PX", ttl});
    }

  std::vector<long long> results;
  // Each queued command has one reply and all must be read, or the next command on writer_ would
  // get an old one.
  for (size_t i = 0; i < replies; ++i) {
    void* raw = nullptr;
    if (redisGetReply(writer_, &raw) != REDIS_OK) return Disconnect();
    Reply r(raw);
    // The OK of a SET counts as 1 and an error as 0, so a script that failed is treated like a
    // refusal.
    results.push_back(r && r.r->type == REDIS_REPLY_INTEGER ? r.r->integer : (r ? 1 : 0));
  }
  for (size_t i = 0; i < writes.size(); ++i) {
    const std::string& name = writes[i].room->name;
    if (results[firstWrite + i] == 1) {
      written_[name] = writes[i].entry;
      // A room first written renews within a period at a point of its own, so the rooms
      // of a node spread over the period; after that, once a period.
      bool first = !renewDue_.count(name);
      double spread = first ? 0.5 + 0.5 * static_cast<double>(std::hash<std::string>()(name) % 1000) / 1000.0 : 1.0;
      renewDue_[name] = now + period * spread;
    } else {
      // The room leaves written_, so later calls see it as changed and try again each time; with
      // no entry left to erase, they log nothing more.
      if (written_.erase(name) || writes[i].renewal)
        ServiceLog::Warning("directory: room \"" + name + "\" is claimed by another node; it stays off the directory");
    }
  }
  for (const std::string& name : gone) {
    written_.erase(name);
    renewDue_.erase(name);
  }
  // A refused room is no longer in written_ and so not in gone when it closes; its renewal time is
  // cleared here.
  if (refresh) std::erase_if(renewDue_, [&](const auto& due) { return !present.count(due.first); });
  if (!refresh) return;
  size_t at = firstUser;
  for (const auto& [user, status] : localUsers_) {
    // A refused user is only logged and stays in localUsers_, so the next refresh tries the claim
    // again.
    if (results[at] != 1) ServiceLog::Warning("directory: chat user \"" + user + "\" is claimed by another node");
    at += status.empty() ? 1 : 2;
  }
}

void NodeDirectory::ReadRemote() {
  Reply names(redisCommand(writer_, "SMEMBERS %s", kRoomIndex));
  if (!names || names.r->type != REDIS_REPLY_ARRAY) {
    if (writer_->err) Disconnect();
    return;
  }
  // Built apart from read_: if a command is refused on the way, the previous list stays in use
  // until a later read succeeds.
  std::map<std::string, ListedRoom> now;
  std::vector<std::string> stale;
  const size_t chunk = 256;
  for (size_t from = 0; from < names.r->elements; from += chunk) {
    size_t n = std::min(chunk, names.r->elements - from);
    std::vector<std::string> keys{"MGET"};
    for (size_t i = 0; i < n; ++i) keys.push_back(EntryKey(Text(names.r->element[from + i])));
    Reply entries(Command(writer_, keys));
    if (!entries.r) return Disconnect();
    if (!entries || entries.r->type != REDIS_REPLY_ARRAY || entries.r->elements != n) return;
    for (size_t i = 0; i < n; ++i) {
      const redisReply* e = entries.r->element[i];
      std::string name = Text(names.r->element[from + i]);
      ListedRoom room;
      if (e->type != REDIS_REPLY_STRING) {
        stale.push_back(name);  // its node stopped refreshing it
        continue;
      }
      // Skips entries that can't be decoded or carry another name than their key, and this node's
      // own rooms, which came from the caller.
      if (!Decode(Text(e), &room) || room.name != name || room.node == nodeId_) continue;
      now[name] = std::move(room);
    }
  }
  // An entry that expired leaves its name in the index; whoever reads it first takes it
  // out (its node puts it back with the next refresh if the room is alive after all).
  for (const std::string& name : stale) redisAppendCommand(writer_, "SREM %s %b", kRoomIndex, name.data(), name.size());
  for (size_t i = 0; i < stale.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(writer_, &raw) != REDIS_OK) return Disconnect();
    freeReplyObject(raw);
  }
  std::vector<Change> changes;
  for (auto& [name, room] : read_)
    if (!now.count(name)) changes.push_back({room, true});
  for (auto& [name, room] : now) {
    auto it = read_.find(name);
    if (it == read_.end() || !(it->second == room)) changes.push_back({room, false});
  }
  read_ = std::move(now);
  if (changes.empty()) return;
  // The changes and the full list go in under one lock, so Update never takes one without the
  // other.
  std::lock_guard lock(mutex_);
  for (auto& c : changes) found_.changes.push_back(std::move(c));
  found_.remote = read_;
}

// The fields and their order have to match Decode. WriteLocal compares these bytes to spot a
// change, so a field left out here could change without other nodes being told.
std::string NodeDirectory::Encode(const ListedRoom& room) {
  WireWriter w(MsgType::RoomList);
  w.Str(room.name).Str(room.node).Str(room.address).Str(room.appVersion);
  w.I32(room.players).I32(room.maxPlayers).Bool(room.open).Bool(room.visible).Bool(room.locked).Props(room.lobbyProps);
  return std::string(reinterpret_cast<const char*>(w.data()), w.size());
}

bool NodeDirectory::Decode(const std::string& bytes, ListedRoom* room) {
  WireReader in = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
  if (in.U32() != static_cast<uint32_t>(MsgType::RoomList)) return false;
  room->name = in.Str(NetLimits::kMaxRoomName);
  room->node = in.Str(64);
  room->address = in.Str(300);
  room->appVersion = in.Str(256);
  room->players = in.I32();
  room->maxPlayers = in.I32();
  room->open = in.Bool();
  room->visible = in.Bool();
  room->locked = in.Bool();
  room->lobbyProps = in.Props(NetLimits::kMaxProperties);
  // One check after the last read covers the whole entry; an empty name is refused as well.
  return in.ok() && !room->name.empty();
}

}  // namespace trelvona
