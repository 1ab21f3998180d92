#pragma once
// Lobby, rooms and the per-tick relay of the room connection. Every right is checked
// here: ownership of objects and streams, own player only, master-only scene loads and
// room changes, room size, passwords.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/room_messages.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/client_table.h"
#include "server/node_directory.h"
#include "server/outbox.h"
#include "server/password_guard.h"
#include "server/password_worker.h"
#include "server/room.h"
#include "server/server_config.h"
#include "server/server_counters.h"
#include "server/stream_packet.h"
#include "server/token_bucket.h"

namespace trelvona {

class RoomService {
 public:
  // Called for every refused or malformed request, so the caller can log and count it.
  using ViolationSink = std::function<void(ClientId, const std::string&)>;

  RoomService(const ServerConfig& config, Outbox& out, ServerCounters& counters, ViolationSink onViolation);

  // `nick` is empty or a valid name; an empty one gets a made-up name.
  void OnHello(ClientId client, PeerAddress address, std::string appVersion, std::string nick);
  void OnMessage(ClientId client, MsgType type, WireReader& in, double now);
  // A stream message, decoded and checked by the caller.
  void OnStream(ClientId client, std::span<const msg::StreamRecord> records, double now);
  void OnDisconnect(ClientId client, double now);
  // `now` is the time the tick was due; every tick relays the rooms of one slot.
  void Tick(double now);
  // Between ticks, after each read of the socket. Relaying every tick, a room's round
  // (a record from every owner that wrote in its last one) goes out as soon as it is
  // complete, or once its first record waited the config's relay wait; so the players of a room who send
  // close together get one packet each per round even when a tick falls between their
  // sends. On a room clock, records that reached a room less than half a room tick
  // after its relay go out now rather than at the room's next relay. Returns the
  // packets sent.
  size_t RelayBetweenTicks(double now);
  // When the oldest open round is due to go out though incomplete (infinity: none is
  // open, or rooms relay on a room clock, whose ticks say when).
  double NextRoundDue() const;
  // Joins whose passwords the worker has checked (or hashed) since the last call.
  void FinishPasswords(double now);

  // The chat connection proves who it is with the token its room connection got with
  // each join; its user id is that connection's nick name.
  struct ChatIdentity {
    ClientId roomClient = 0;
    std::string nick;
  };
  std::optional<ChatIdentity> ChatIdentityOf(const std::string& token) const;
  bool SeatedIn(ClientId roomClient, const std::string& room) const;
  // Told whenever a room connection leaves its room (or ends), so its chat leaves the
  // room's channel.
  using SeatLostHandler = std::function<void(ClientId, const std::string&, double)>;
  void SetSeatLostHandler(SeatLostHandler handler) { onSeatLost_ = std::move(handler); }

  // From now on no joins; every room connection is told how long it has.
  void Drain(double seconds);
  bool draining() const { return draining_; }

  struct Stats {
    uint64_t recordsIn = 0, recordsRelayed = 0, staleDropped = 0, streamPackets = 0;
  };
  const Stats& stats() const { return stats_; }
  size_t RoomCount() const { return rooms_.size(); }
  size_t ActivePlayers() const;
  size_t KeptSeats() const;
  const Room* FindRoom(const std::string& name) const;

  // With a directory, room names are claimed across nodes and every lobby also lists the
  // other nodes' rooms (room_service_directory.cpp).
  void SetDirectory(NodeDirectory* directory) { directory_ = directory; }
  // This node's rooms as the directory lists them.
  std::vector<ListedRoom> ListedRooms() const;
  // Tells the lobby members what changed on the other nodes.
  void ShowDirectoryChanges(const std::vector<NodeDirectory::Change>& changes);

 private:
  struct Session {
    ClientId id = 0;
    PeerAddress address = 0;
    std::string appVersion;
    std::string nick;
    std::string chatToken;
    bool inLobby = false;
    Room* room = nullptr;
    int actor = 0;
    TokenBucket joins;
    bool checkingPassword = false;  // a join waits for the password worker
    // The object this session streamed last, good while none of its room went since.
    struct Streamed {
      uint32_t view = 0;
      RoomObject* object = nullptr;
      uint64_t erasures = 0;
    } streamed;
  };

  void Send(ClientId to, const WireWriter& w, bool reliable = true);
  void SendRoom(Room& room, const WireWriter& w, int exceptActor = 0);
  void Refuse(Session& s, MsgType op, NetError code, const std::string& why);
  void JoinFailed(Session& s, JoinOp op, NetError code);

  // A join of another node's room is sent on to that node with a seat reserved there;
  // that node makes every other check of the join itself.
  enum class Redirect { Sent, Full, NotListed };
  Redirect RedirectJoin(Session& s, const std::string& room);
  // A join-random with no room here goes to a room of another node that its lobby entry
  // shows open, unlocked, not full and matching (the lobby-visible properties are all
  // the directory has); false when none has a seat.
  bool RedirectRandom(Session& s, const PropertyTable& expected);
  void HandlePing(Session& s, WireReader& in);
  void HandleSetNick(Session& s, WireReader& in);
  void HandleLobby(Session& s, bool join);
  void HandleCreate(Session& s, WireReader& in, bool orJoin, double now);
  void HandleJoin(Session& s, WireReader& in, double now);
  void HandleJoinRandom(Session& s, WireReader& in);
  void HandleRejoin(Session& s, WireReader& in);
  void HandleSetRoomProps(Session& s, WireReader& in);
  void HandleSetRoomFlags(Session& s, WireReader& in);
  void HandleSetPlayerProps(Session& s, WireReader& in);
  void HandleInstantiate(Session& s, WireReader& in);
  void HandleDestroy(Session& s, WireReader& in);
  void HandleStream(Session& s, std::span<const msg::StreamRecord> records);
  RoomObject* StreamedObject(Session& s, Room& room, uint32_t view);
  void HandleLoadScene(Session& s, WireReader& in);
  void HandleInterest(Session& s, WireReader& in);

  // A password the worker is checking for a join, or hashing for a new room.
  struct PasswordCheck {
    ClientId client = 0;
    JoinOp op = JoinOp::Join;
    std::string room;
    uint64_t roomSerial = 0;
    bool create = false;
    RoomOptions options;
    std::string reservation;
  };

  // Draining, a check under way or too many joins answer the request; false then.
  bool AdmitJoin(Session& s, JoinOp op);
  void CreateRoom(Session& s, std::string name, RoomOptions opt, JoinOp op);
  void OpenRoom(Session& s, std::string name, RoomOptions opt, std::string passwordHash, JoinOp op);
  // The checks of a join, then the password (on the worker) when the room is locked.
  // `reservation` is the seat another node reserved for this join, or empty.
  void JoinExisting(Session& s, Room& room, std::string password, JoinOp op, const std::string& reservation = {});
  // Seats a joiner who passed the checks, unless every free seat is reserved for others.
  void SeatJoiner(Session& s, Room& room, const std::string& reservation, JoinOp op);
  void FinishPassword(const PasswordCheck& check, const PasswordWorker::Done& done, double now);
  // The seat this connection left in the room and may take again, or null.
  RoomPlayer* KeptSeat(const Session& s, Room& room);
  // An address keeps a few seats of players who left; a further one frees the oldest.
  void LimitKeptSeats(Room& room, PeerAddress address);
  // Seats the session in the room (new actor or the rejoined one) and sends the snapshot.
  void Seat(Session& s, Room& room, RoomPlayer* rejoined, bool created);
  void SendSnapshot(Session& s, Room& room, bool created);
  NetError CheckJoin(Session& s, Room& room);
  void Leave(Session& s, double now, bool notify);
  void RemovePlayer(Room& room, int actor);
  void DestroyObject(Room& room, uint32_t view);
  void DeleteRoom(const std::string& name);

  // A room's line in the lobby's list, of this node or another.
  static RoomInfo ListEntry(const Room& room, bool removed);
  static RoomInfo ListEntry(const ListedRoom& room, bool removed);
  void SendFullList(Session& s);
  void FlushLobby();
  void Relay(Room& room, bool late = false);
  // Relays the late records of the slot's rooms.
  size_t RelaySlot(size_t slot);
  // Starts the wait of a room's records that go out before its next relay.
  void Hurry(Room& room);
  void JoinRound(Room& room, int actor);
  bool RoundComplete(const Room& room) const;
  double RoundDue(const Room& room) const;
  // A player who left holds up no round.
  void LeaveRounds(Room& room, int actor);
  size_t RelayRounds(double now);
  void ExpireSeats(Room& room, double now);
  static msg::ObjectCreated ObjectMessage(const RoomObject& o);
  static NetPlayer PlayerEntry(const RoomPlayer& p);
  static size_t EncodedSize(const PropertyTable& t);
  // The room's clock for its clients: the room tick in microseconds and the time from
  // the message being handled to the room's next relay.
  template <typename M>
  void StampRoomClock(M& m, const Room& room) const;
  // When the room relays next on its clock, after now.
  double NextRelayOf(const Room& room) const;
  size_t SlotCount() const;
  // Ticks are due at whole multiples of the tick length; the multiple picks the slot.
  size_t SlotAt(double tickDue) const;
  size_t QuietestSlot() const;

  const ServerConfig& config_;
  Outbox& out_;
  ServerCounters& counters_;
  ViolationSink onViolation_;
  NodeDirectory* directory_ = nullptr;
  SeatLostHandler onSeatLost_;
  PasswordGuard guard_;
  PasswordWorker worker_;
  std::unordered_map<uint64_t, PasswordCheck> passwordChecks_;
  uint64_t nextCheck_ = 1;
  double nextPasswordSummary_ = 0;
  std::unordered_map<std::string, ClientId> chatTokens_;
  uint64_t nextRoomSerial_ = 1;
  bool draining_ = false;
  ClientTable<Session> sessions_;
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  struct Removal {
    std::string name, appVersion;
  };
  std::vector<Removal> removals_;  // rooms the lobby must drop at the next tick
  std::mt19937 rng_{std::random_device{}()};
  Stats stats_;
  double now_ = 0;                             // when the message being handled arrived, or the tick was due
  std::vector<std::vector<Room*>> slotRooms_;  // the rooms relaying on each slot's ticks
  size_t lastSlot_ = 0;                        // the slot of the latest tick
  // When the first room's records that go out before its relay have waited for others.
  double lateDue_ = std::numeric_limits<double>::infinity();
  std::vector<Room*> roundsOpen_;  // relaying every tick: rooms with records waiting
  // Reused for every record and relay packet, so the stream path keeps its buffers.
  WireWriter record_;
  WireWriter batch_;
};

}  // namespace trelvona
