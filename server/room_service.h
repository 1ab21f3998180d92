#pragma once
// Lobby, rooms and the per-tick relay of the room connection. Every right is checked
// here: ownership of objects and streams, own player only, master-only scene loads and
// room changes, room size, passwords.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_reader.h"
#include "platform/net/protocol/wire_writer.h"
#include "server/client_table.h"
#include "server/outbox.h"
#include "server/room.h"
#include "server/server_config.h"
#include "server/stream_packet.h"

namespace trelvona {

class RoomService {
 public:
  // Called for every refused or malformed request, so the caller can log and count it.
  using ViolationSink = std::function<void(ClientId, const std::string&)>;

  RoomService(const ServerConfig& config, Outbox& out, ViolationSink onViolation);

  void OnHello(ClientId client, std::string appVersion, std::string nick);
  void OnMessage(ClientId client, MsgType type, WireReader& in, double now);
  // A stream message, decoded and checked by the caller.
  void OnStream(ClientId client, std::span<const StreamRecord> records, double now);
  void OnDisconnect(ClientId client, double now);
  // `now` is the time the tick was due; every tick relays the rooms of one slot.
  void Tick(double now);
  // Between ticks, after each read of the socket. Relaying every tick, a room's round
  // (a record from every owner that wrote in its last one) goes out as soon as it is
  // complete, or once its first record waited half a tick; so the players of a room who send
  // close together get one packet each per round even when a tick falls between their
  // sends. On a room clock, records that reached a room less than half a room tick
  // after its relay go out now rather than at the room's next relay. Returns the
  // packets sent.
  size_t RelayBetweenTicks(double now);

  struct Stats {
    uint64_t recordsIn = 0, recordsRelayed = 0, staleDropped = 0, streamPackets = 0;
  };
  const Stats& stats() const { return stats_; }
  size_t RoomCount() const { return rooms_.size(); }
  const Room* FindRoom(const std::string& name) const;

 private:
  struct Session {
    ClientId id = 0;
    std::string appVersion;
    std::string nick;
    bool inLobby = false;
    Room* room = nullptr;
    int actor = 0;
    std::vector<double> wrongPasswords;  // a few at most: the attempts within the window
    // The object this session streamed last, good while none of its room went since.
    struct Streamed {
      uint32_t view = 0;
      RoomObject* object = nullptr;
      uint64_t erasures = 0;
    } streamed;
  };
  struct Options {
    int maxPlayers = 0;
    bool visible = true, open = true;
    PropertyTable props;
    std::vector<std::string> lobbyKeys;
    std::string password;
  };

  void Send(ClientId to, const WireWriter& w, bool reliable = true);
  void SendRoom(Room& room, const WireWriter& w, int exceptActor = 0);
  void Refuse(Session& s, MsgType op, NetError code, const std::string& why);
  void JoinFailed(Session& s, JoinOp op, NetError code);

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
  void HandleStream(Session& s, std::span<const StreamRecord> records);
  RoomObject* StreamedObject(Session& s, Room& room, uint32_t view);
  void HandleLoadScene(Session& s, WireReader& in);
  void HandleInterest(Session& s, WireReader& in);

  static Options ReadOptions(WireReader& in);
  bool CreateRoom(Session& s, std::string name, Options opt, JoinOp op);
  // Seats the session in the room (new actor or the rejoined one) and sends the snapshot.
  void Seat(Session& s, Room& room, RoomPlayer* rejoined, bool created);
  void SendSnapshot(Session& s, Room& room, bool created);
  NetError CheckJoin(Session& s, Room& room, const std::string& password, double now);
  void Leave(Session& s, double now, bool notify);
  void RemovePlayer(Room& room, int actor);
  void DestroyObject(Room& room, uint32_t view);
  void DeleteRoom(const std::string& name);

  void WriteListEntry(WireWriter& w, const Room& room, bool removed) const;
  void SendFullList(Session& s);
  void FlushLobby();
  void Relay(Room& room, bool late = false);
  // Relays the late records of the slot's rooms.
  size_t RelaySlot(size_t slot);
  void JoinRound(Room& room, int actor);
  bool RoundComplete(const Room& room) const;
  // A player who left holds up no round.
  void LeaveRounds(Room& room, int actor);
  size_t RelayRounds(double now);
  void ExpireSeats(Room& room, double now);
  static void WriteObject(WireWriter& w, const RoomObject& o);
  static void WritePlayer(WireWriter& w, const RoomPlayer& p);
  static size_t EncodedSize(const PropertyTable& t);
  // The room's clock for its clients: the room tick in microseconds and the time from
  // the message being handled to the room's next relay.
  void WriteRoomClock(WireWriter& w, const Room& room) const;
  size_t SlotCount() const;
  // Ticks are due at whole multiples of the tick length; the multiple picks the slot.
  size_t SlotAt(double tickDue) const;
  size_t QuietestSlot() const;

  const ServerConfig& config_;
  Outbox& out_;
  ViolationSink onViolation_;
  ClientTable<Session> sessions_;
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  struct Removal {
    std::string name, appVersion;
  };
  std::vector<Removal> removals_;  // rooms the lobby must drop at the next tick
  std::mt19937 rng_{std::random_device{}()};
  Stats stats_;
  double now_ = 0;  // when the message being handled arrived, or the tick was due
  std::vector<std::vector<Room*>> slotRooms_;  // the rooms relaying on each slot's ticks
  size_t lastSlot_ = 0;                        // the slot of the latest tick
  std::vector<Room*> roundsOpen_;              // relaying every tick: rooms with records waiting
  // Reused for every record and relay packet, so the stream path keeps its buffers.
  WireWriter record_;
  WireWriter batch_;
};

}  // namespace trelvona
