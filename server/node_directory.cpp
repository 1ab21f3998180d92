#include "server/node_directory.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/service_log.h"

namespace trelvona {
namespace {

const char* const kRoomIndex = "trelvona:rooms";
const char* const kLobbyChannel = "trelvona:lobby";
std::string ClaimKey(const std::string& room) { return "trelvona:room:" + room; }
std::string EntryKey(const std::string& room) { return "trelvona:roomdata:" + room; }

// Sets the claim when it is free or already this node's; 1 when the node holds it.
const char* const kClaimScript =
    "local v = redis.call('get', KEYS[1]) "
    "if v == false or v == ARGV[1] then redis.call('set', KEYS[1], ARGV[1], 'px', ARGV[2]) return 1 end return 0";
// Removes the room's keys only while the claim is this node's.
const char* const kReleaseScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then redis.call('del', KEYS[1], KEYS[2]) redis.call('srem', KEYS[3], ARGV[2]) end return 1";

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

}  // namespace

NodeDirectory::NodeDirectory(std::string redis, std::string advertise, double ttlSeconds)
    : advertise_(std::move(advertise)), nodeId_(RandomId()), ttlMs_(static_cast<long long>(ttlSeconds * 1000)) {
  if (!SplitHostPort(redis, &redisHost_, &redisPort_)) ServiceLog::Error("directory: \"" + redis + "\" is not HOST:PORT");
}

NodeDirectory::~NodeDirectory() {
  // A node that stops in order takes its rooms out of the directory at once.
  if (command_) Update(nextRefresh_, {}, nullptr);
  if (command_) redisFree(command_);
  if (events_) redisFree(events_);
}

bool NodeDirectory::Connect(double now) {
  if (command_) return true;
  if (redisPort_ == 0 || now < nextConnect_) return false;
  nextConnect_ = now + 1.0;
  timeval timeout{0, 300 * 1000};
  command_ = redisConnectWithTimeout(redisHost_.c_str(), redisPort_, timeout);
  if (!command_ || command_->err) {
    if (command_) redisFree(command_);
    command_ = nullptr;
    return false;
  }
  redisSetTimeout(command_, timeout);
  Subscribe();
  if (!events_) {
    Disconnect();
    return false;
  }
  ServiceLog::Info("directory: node " + nodeId_ + " at " + advertise_ + " registered with Redis at " + redisHost_ + ":" +
            std::to_string(redisPort_));
  written_.clear();  // a restarted Redis has none of it
  nextRefresh_ = nextRead_ = now;
  return true;
}

void NodeDirectory::Subscribe() {
  timeval timeout{0, 300 * 1000};
  events_ = redisConnectWithTimeout(redisHost_.c_str(), redisPort_, timeout);
  if (events_ && !events_->err) {
    redisSetTimeout(events_, timeout);
    Reply sub(redisCommand(events_, "SUBSCRIBE %s", kLobbyChannel));
    if (sub) return;
  }
  if (events_) redisFree(events_);
  events_ = nullptr;
}

void NodeDirectory::Disconnect() {
  if (command_) {
    redisFree(command_);
    ServiceLog::Warning("directory: lost Redis at " + redisHost_ + ":" + std::to_string(redisPort_) + ", trying again every second");
  }
  if (events_) redisFree(events_);
  command_ = events_ = nullptr;
}

bool NodeDirectory::Claim(const std::string& room) {
  if (!command_) return true;
  Reply r(redisCommand(command_, "EVAL %s 1 %s %s %lld", kClaimScript, ClaimKey(room).c_str(), nodeId_.c_str(), ttlMs_));
  if (!r) {
    if (command_->err) Disconnect();
    return true;
  }
  return r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
}

bool NodeDirectory::Due(double now) { return now >= nextCheck_; }

bool NodeDirectory::Announced() {
  if (!events_) return false;
  pollfd p{events_->fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (redisBufferRead(events_) != REDIS_OK) {
    Disconnect();
    return false;
  }
  bool any = false;
  void* raw = nullptr;
  while (redisGetReplyFromReader(events_, &raw) == REDIS_OK && raw) {
    freeReplyObject(raw);
    raw = nullptr;
    any = true;
  }
  return any;
}

void NodeDirectory::Update(double now, const std::vector<ListedRoom>& local, std::vector<Change>* changes) {
  nextCheck_ = now + 0.1;
  if (!Connect(now)) {
    if (!command_ && !remote_.empty()) {
      // Without the directory no other node's room can be joined; the lobby drops them
      // until Redis is back.
      for (auto& [name, room] : remote_)
        if (changes) changes->push_back({room, true});
      remote_.clear();
    }
    return;
  }
  bool announced = Announced();
  WriteLocal(now, local);
  if (command_ && (announced || now >= nextRead_)) {
    nextRead_ = now + 1.0;
    ReadRemote(changes);
  }
}

void NodeDirectory::WriteLocal(double now, const std::vector<ListedRoom>& local) {
  bool refresh = now >= nextRefresh_;
  if (refresh) nextRefresh_ = now + std::min(1.0, static_cast<double>(ttlMs_) / 3000.0);
  struct Write {
    const ListedRoom* room;
    std::string entry;
  };
  std::vector<Write> writes;
  std::set<std::string> present;
  for (const ListedRoom& room : local) {
    present.insert(room.name);
    std::string entry = Encode(room);
    auto it = written_.find(room.name);
    bool changed = it == written_.end() || it->second != entry;
    if (changed || refresh) writes.push_back({&room, std::move(entry)});
  }
  std::vector<std::string> gone;
  for (auto& [name, entry] : written_)
    if (!present.count(name)) gone.push_back(name);
  if (writes.empty() && gone.empty() && !refresh) return;

  // One round trip for the claims, one for the entries and the announcements.
  if (refresh) redisAppendCommand(command_, "SET trelvona:node:%s %s PX %lld", nodeId_.c_str(), advertise_.c_str(), ttlMs_);
  for (const Write& w : writes)
    redisAppendCommand(command_, "EVAL %s 1 %s %s %lld", kClaimScript, ClaimKey(w.room->name).c_str(), nodeId_.c_str(), ttlMs_);
  for (const std::string& name : gone)
    redisAppendCommand(command_, "EVAL %s 3 %s %s %s %s %s", kReleaseScript, ClaimKey(name).c_str(), EntryKey(name).c_str(), kRoomIndex,
                       nodeId_.c_str(), name.c_str());
  auto next = [&]() -> bool {
    void* raw = nullptr;
    if (redisGetReply(command_, &raw) != REDIS_OK) {
      Disconnect();
      return false;
    }
    Reply r(raw);
    return r && (r.r->type != REDIS_REPLY_INTEGER || r.r->integer == 1);
  };
  if (refresh && !next() && !command_) return;
  std::vector<const Write*> held;
  for (const Write& w : writes) {
    bool ours = next();
    if (!command_) return;
    if (ours) held.push_back(&w);
    else if (!written_.count(w.room->name) || refresh)
      ServiceLog::Warning("directory: room \"" + w.room->name + "\" is claimed by another node; it stays off the directory");
  }
  for (size_t i = 0; i < gone.size(); ++i) {
    next();
    if (!command_) return;
    written_.erase(gone[i]);
  }
  bool announce = !gone.empty();
  for (const Write* w : held) {
    const std::string& e = w->entry;
    redisAppendCommand(command_, "SET %s %b PX %lld", EntryKey(w->room->name).c_str(), e.data(), e.size(), ttlMs_);
    redisAppendCommand(command_, "SADD %s %s", kRoomIndex, w->room->name.c_str());
    auto it = written_.find(w->room->name);
    if (it == written_.end() || it->second != e) announce = true;
  }
  if (announce) redisAppendCommand(command_, "PUBLISH %s %s", kLobbyChannel, nodeId_.c_str());
  size_t replies = held.size() * 2 + (announce ? 1 : 0);
  for (size_t i = 0; i < replies; ++i) {
    next();
    if (!command_) return;
  }
  for (const Write* w : held) written_[w->room->name] = w->entry;
}

void NodeDirectory::ReadRemote(std::vector<Change>* changes) {
  Reply names(redisCommand(command_, "SMEMBERS %s", kRoomIndex));
  if (!names || names.r->type != REDIS_REPLY_ARRAY) {
    if (command_->err) Disconnect();
    return;
  }
  std::map<std::string, ListedRoom> now;
  std::vector<std::string> stale;
  const size_t chunk = 256;
  for (size_t from = 0; from < names.r->elements; from += chunk) {
    size_t n = std::min(chunk, names.r->elements - from);
    std::vector<std::string> keys{"MGET"};
    for (size_t i = 0; i < n; ++i) keys.push_back(EntryKey(std::string(names.r->element[from + i]->str, names.r->element[from + i]->len)));
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& k : keys) {
      argv.push_back(k.data());
      lens.push_back(k.size());
    }
    Reply entries(redisCommandArgv(command_, static_cast<int>(argv.size()), argv.data(), lens.data()));
    if (!entries || entries.r->type != REDIS_REPLY_ARRAY || entries.r->elements != n) {
      if (command_->err) Disconnect();
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const redisReply* e = entries.r->element[i];
      std::string name(names.r->element[from + i]->str, names.r->element[from + i]->len);
      ListedRoom room;
      if (e->type != REDIS_REPLY_STRING) {
        stale.push_back(name);  // its node stopped refreshing it
        continue;
      }
      if (!Decode(std::string(e->str, e->len), &room) || room.name != name || room.node == nodeId_) continue;
      now[name] = std::move(room);
    }
  }
  // An entry that expired leaves its name in the index; whoever reads it first takes it
  // out (its node puts it back with the next refresh if the room is alive after all).
  for (const std::string& name : stale) redisAppendCommand(command_, "SREM %s %s", kRoomIndex, name.c_str());
  for (size_t i = 0; i < stale.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(command_, &raw) != REDIS_OK) return Disconnect();
    freeReplyObject(raw);
  }
  if (changes) {
    for (auto& [name, room] : remote_)
      if (!now.count(name)) changes->push_back({room, true});
    for (auto& [name, room] : now) {
      auto it = remote_.find(name);
      if (it == remote_.end() || !(it->second == room)) changes->push_back({room, false});
    }
  }
  remote_ = std::move(now);
}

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
  return in.ok() && !room->name.empty();
}

}  // namespace trelvona
