#pragma once
// This node's place in a directory of rooms and chat users shared by every node through
// Redis.
//
// Each room lives on one node. The node claims a room's name with a key that holds its
// node id (set only if absent, so names stay unique across nodes) and keeps the room's
// lobby entry (counts, flags, lobby properties, the node's address) under a key of its
// own; claim and entry are written together by one script, so no node lists a room
// whose name is not held. Both expire unless refreshed, so the rooms of a node that died
// leave the directory by themselves. A set indexes the names. Changes are announced on a
// channel, and every node also rereads the directory once a second, which is how rooms
// that expired disappear from the other nodes' lobbies. After Redis comes back (a
// restart loses everything), the next refresh claims and writes everything again.
//
// Seats: a node that sends a join on to the room's node first reserves a seat there, a
// token with a short expiry kept beside the room's seat count; the room's node counts
// live reservations against the room's limit for every other join and takes the
// reservation back when its holder arrives. One that is never used runs out.
//
// Chat users are claimed the same way (user ids are unique across nodes); messages for
// a user go to its node's channel, and nodes subscribe to the status channels of the
// users their own users follow.
//
// The refreshes, the rereads and the channels run on a thread of the directory's own,
// with connections of their own, so the service's loop never waits for Redis on them:
// Update hands the thread the node's rooms and takes what it found since. Claims, seat
// reservations and chat messages need their answer at once and stay on the caller's
// connection.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/protocol/property_table.h"

struct redisContext;
struct redisReply;

namespace trelvona {

// A room as every node's lobby lists it.
struct ListedRoom {
  std::string name;
  std::string node, address;  // the owning node's id and where its clients connect
  std::string appVersion;
  int players = 0, maxPlayers = 0;
  bool open = true, visible = true, locked = false;
  PropertyTable lobbyProps;
  bool operator==(const ListedRoom&) const = default;
};

class NodeDirectory {
 public:
  // `redis` and `advertise` are HOST:PORT.
  NodeDirectory(std::string redis, std::string advertise, double ttlSeconds = 3.0, double reservationSeconds = 5.0);
  ~NodeDirectory();
  NodeDirectory(const NodeDirectory&) = delete;
  NodeDirectory& operator=(const NodeDirectory&) = delete;

  const std::string& nodeId() const { return nodeId_; }
  const std::string& advertise() const { return advertise_; }

  // Claims the name for a new room of this node; false when another node holds it.
  // Only when Redis cannot be reached at all is the claim granted (the name is unique on
  // this node) and written at the next refresh.
  bool Claim(const std::string& room);

  // A seat on another node's room for a join sent on there.
  enum class Reservation { Held, Full, Gone, NoDirectory };
  Reservation Reserve(const ListedRoom& room, std::string* token);
  // A join of one of this node's rooms takes a seat: the one reserved under `token`, or
  // a free one with the live reservations counted as taken. `seated` is the room's seat
  // count before the join. Without Redis every free seat is free.
  bool TakeSeat(const std::string& room, const std::string& token, int seated, int maxPlayers);
  // A reservation whose holder was refused after all (a wrong password).
  void ReturnSeat(const std::string& room, const std::string& token);

  // Whether Update is due: ten times a second.
  bool Due(double now);
  struct Change {
    ListedRoom room;
    bool removed = false;
  };
  // Hands this node's rooms to the directory's thread, which writes them (announcing
  // those that changed or went) and rereads the other nodes' rooms; `changes` gets what
  // the lobby must be told of what it found since the last call.
  void Update(double now, const std::vector<ListedRoom>& local, std::vector<Change>* changes);
  // Every other node's room, by name, as of the last Update.
  const std::map<std::string, ListedRoom>& remote() const { return remote_; }

  // Chat users. A claim that Redis cannot check is granted, as for rooms.
  bool ClaimUser(const std::string& user);
  void ReleaseUser(const std::string& user);
  // Sends `payload` to the node of `user`; false when no node holds that user.
  bool SendToUser(const std::string& user, const std::string& payload);
  // The status of a user, as kept for other nodes; stored with the user's claim.
  void SetUserStatus(const std::string& user, const std::string& status);
  std::vector<std::optional<std::string>> UserStatuses(const std::vector<std::string>& users);
  // Status changes of `user` reach this node (once per Follow; Unfollow as often).
  void Follow(const std::string& user);
  void Unfollow(const std::string& user);
  struct Delivery {
    std::string user;  // the followed user for a status, empty for a message to this node
    std::string payload;
  };
  // What arrived for this node, as of the last Update.
  std::vector<Delivery> TakeDeliveries();

  // The directory's entry encoding, for the tests of its decoder.
  static std::string Encode(const ListedRoom& room);
  static bool Decode(const std::string& bytes, ListedRoom* room);

 private:
  redisContext* Open() const;
  // The caller's connection, made again when a claim needs it (a few tries a second at
  // most, so a Redis that is down costs the node little).
  bool ConnectNow();
  void DropCommand();
  void PostFollowed();
  // One command on the caller's connection; null (and a dropped connection, on a socket
  // error) when it failed.
  redisReply* Run(const std::vector<std::string>& args);
  long long RunInteger(const std::vector<std::string>& args, long long failed);

  // The directory's thread and what only it touches.
  void Work();
  void Cycle(double now);
  bool Connect(double now);
  void Disconnect();
  bool Subscribe();
  void FollowChannels();
  bool Read();
  void WriteLocal(double now, const std::vector<ListedRoom>& local);
  void ReadRemote();
  void LoseRemote();
  void Wake();
  double Clock() const;

  std::string redisHost_;
  int redisPort_ = 0;
  std::string advertise_;
  std::string nodeId_;
  long long ttlMs_, reservationMs_;

  // The caller's side.
  redisContext* command_ = nullptr;
  double now_ = 0, nextUrgentConnect_ = 0, nextCheck_ = 0;
  std::map<std::string, ListedRoom> remote_;
  std::map<std::string, std::string> users_;  // this node's chat users and their status
  std::map<std::string, int> followed_;
  std::vector<Delivery> deliveries_;

  // The thread's side.
  redisContext* writer_ = nullptr;  // refreshes and rereads
  redisContext* events_ = nullptr;  // subscribed to the lobby, this node's and followed channels
  double nextConnect_ = 0, nextRefresh_ = 0, nextRead_ = 0;
  std::map<std::string, std::string> written_;  // this node's rooms as last written
  // When each room's entry is next written again to renew it. Rooms are renewed apart,
  // not all in one update, so no one refresh holds Redis up for long.
  std::map<std::string, double> renewDue_;
  std::map<std::string, ListedRoom> read_;  // the other nodes' rooms as last read
  std::set<std::string> subscribed_;        // followed users whose channel events_ is on
  std::vector<ListedRoom> local_;
  std::map<std::string, std::string> localUsers_;
  std::set<std::string> localFollowed_;
  bool announced_ = false;

  // Between the two, under mutex_.
  struct Posted {
    bool fresh = false;
    std::vector<ListedRoom> local;
    std::map<std::string, std::string> users;
    bool followedChanged = false;
    std::set<std::string> followed;
  };
  struct Found {
    std::vector<Change> changes;
    std::optional<std::map<std::string, ListedRoom>> remote;
    std::vector<Delivery> deliveries;
  };
  std::mutex mutex_;
  Posted posted_;
  Found found_;
  bool stop_ = false;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace trelvona
