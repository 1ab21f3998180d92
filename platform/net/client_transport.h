#pragma once
// One ENet connection to the service, shared by the room client and the chat client.
// Non-blocking: Poll hands back one event at a time on the caller's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/protocol/wire_writer.h"
#include "platform/net/traffic_stats.h"

namespace trelvona {

class ClientTransport {
 public:
  enum class EventKind { Connected, Disconnected, Received };
  struct Event {
    EventKind kind = EventKind::Received;
    std::vector<uint8_t> data;
    bool reliable = true;
  };

  ClientTransport();
  ~ClientTransport();
  ClientTransport(const ClientTransport&) = delete;
  ClientTransport& operator=(const ClientTransport&) = delete;

  // Starts connecting; the Connected or Disconnected event follows from Poll.
  bool Connect(const std::string& host, uint16_t port, std::string* error);
  // Tells the server at once and drops the connection; no event follows.
  void Close();
  bool Poll(Event& event);
  bool Send(const WireWriter& w, bool reliable);
  void Flush();
  bool connected() const { return connected_; }
  bool open() const;
  int RoundTripMs() const;
  TrafficStats& stats() { return stats_; }
  const TrafficStats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool connected_ = false;
  TrafficStats stats_;
};

}  // namespace trelvona
