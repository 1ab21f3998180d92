#pragma once
// This node's place in a directory of rooms shared by every node through Redis.
//
// Each room lives on one node. The node claims a room's name with a key that holds its
// node id (set only if absent, so names stay unique across nodes) and keeps the room's
// lobby entry (counts, flags, lobby properties, the node's address) under a key of its
// own; both expire unless refreshed, so the rooms of a node that died leave the
// directory by themselves. A set indexes the names. Changes are announced on a channel,
// and every node also rereads the directory once a second, which is how rooms that
// expired disappear from the other nodes' lobbies. After Redis comes back (a restart
// loses everything), the next refresh claims and writes everything again.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/net/protocol/property_table.h"

struct redisContext;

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
  NodeDirectory(std::string redis, std::string advertise, double ttlSeconds = 3.0);
  ~NodeDirectory();
  NodeDirectory(const NodeDirectory&) = delete;
  NodeDirectory& operator=(const NodeDirectory&) = delete;

  const std::string& nodeId() const { return nodeId_; }
  const std::string& advertise() const { return advertise_; }
  bool connected() const { return command_ != nullptr; }

  // Claims the name for a new room of this node; false when another node holds it.
  // Without Redis the claim is granted (the name is unique on this node) and written at
  // the next refresh.
  bool Claim(const std::string& room);

  // Whether Update has work now: a change announced, or a refresh or reread due.
  bool Due(double now);
  struct Change {
    ListedRoom room;
    bool removed = false;
  };
  // Writes this node's rooms (announcing those that changed or went) and, when due,
  // rereads the other nodes' rooms; `changes` gets what the lobby must be told.
  void Update(double now, const std::vector<ListedRoom>& local, std::vector<Change>* changes);
  // Every other node's room, by name.
  const std::map<std::string, ListedRoom>& remote() const { return remote_; }

  // The directory's entry encoding, for the tests of its decoder.
  static std::string Encode(const ListedRoom& room);
  static bool Decode(const std::string& bytes, ListedRoom* room);

 private:
  bool Connect(double now);
  void Disconnect();
  void Subscribe();
  bool Announced();
  void WriteLocal(double now, const std::vector<ListedRoom>& local);
  void ReadRemote(std::vector<Change>* changes);

  std::string redisHost_;
  int redisPort_ = 0;
  std::string advertise_;
  std::string nodeId_;
  long long ttlMs_;
  redisContext* command_ = nullptr;
  redisContext* events_ = nullptr;  // subscribed to the lobby channel
  double nextConnect_ = 0, nextRefresh_ = 0, nextRead_ = 0, nextCheck_ = 0;
  bool announced_ = false;
  std::map<std::string, std::string> written_;  // this node's rooms as last written
  std::map<std::string, ListedRoom> remote_;
};

}  // namespace trelvona
