#pragma once
// The service without its transport: connections say hello (room or chat), every
// packet is size-checked, decoded with bounds and rate-limited before a service sees
// it, and repeated misbehaviour ends the connection. The ENet host and the fuzzer both
// drive this class.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "server/chat_service.h"
#include "server/client_table.h"
#include "server/outbox.h"
#include "server/room_service.h"
#include "server/server_config.h"
#include "server/stream_packet.h"
#include "server/token_bucket.h"

namespace trelvona {

class ServerCore {
 public:
  ServerCore(const ServerConfig& config, Outbox& out);

  void OnConnect(ClientId client, double now, PeerAddress address = 0);
  void OnReceive(ClientId client, const uint8_t* data, size_t size, uint8_t channel, double now);
  void OnDisconnect(ClientId client, double now);
  void Tick(double now);
  // Between ticks; returns the stream packets it sent.
  size_t RelayBetweenTicks(double now) { return rooms_.RelayBetweenTicks(now); }
  // Work finished off the relay thread (password checks); cheap when there is none.
  void Pump(double now) { rooms_.FinishPasswords(now); }

  RoomService& rooms() { return rooms_; }
  ChatService& chat() { return chat_; }
  uint64_t violations() const { return violations_; }
  uint64_t dropped() const { return dropped_; }
  ServerCounters& counters() { return counters_; }

 private:
  enum class Kind { Unknown, Room, Chat };
  struct Peer {
    Kind kind = Kind::Unknown;
    double connectedAt = 0;
    PeerAddress address = 0;
    TokenBucket messages;
    TokenBucket stream;
    int violations = 0;
    bool kicked = false;
  };
  void Violation(ClientId client, const std::string& what);
  void Drop(ClientId client, const char* reason, const std::string& what);
  // Stream messages are decoded straight off their bytes rather than into a tree first.
  void OnStream(ClientId client, Peer& peer, const uint8_t* data, size_t size, uint8_t channel, double now);
  void Hello(ClientId client, Peer& peer, MsgType type, WireReader& in);

  const ServerConfig& config_;
  Outbox& out_;
  ServerCounters counters_;
  RoomService rooms_;
  ChatService chat_;
  ClientTable<Peer> peers_;
  // Connections in the order they came, checked for a missing hello only until it is
  // due, so a tick does not visit every connection.
  std::deque<std::pair<double, ClientId>> awaitingHello_;
  std::vector<msg::StreamRecord> records_;  // reused for every stream message
  uint64_t violations_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace trelvona
