#pragma once
// How the server's ENet host moves its datagrams: on the fast path the socket is read and
// written in batches and stream packets pass ENet's queues in ENet's own datagram format
// (socket_batch, stream_datagrams); on the plain path ENet does all of it, one system
// call per datagram, except that an IPv6 socket, which ENet cannot speak, is still
// read and written by the server's socket layer for it. The fast path reads and writes ENet's internal peer and channel
// fields, so it runs only with the ENet release it was written against; with any other
// the host falls back to the plain path and says so in the log.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "server/socket_batch.h"

struct _ENetHost;
struct _ENetPeer;

namespace trelvona {

class EnetFastPath {
 public:
  // ENet 1.3.17, in ENet's version encoding (major << 16 | minor << 8 | patch).
  static constexpr uint32_t kWrittenFor = (1u << 16) | (3u << 8) | 17u;
  // The ENet the executable runs with.
  static uint32_t LinkedVersion();
  static std::string VersionText(uint32_t version);
  // Whether the fast path may run with ENet `version`; `why` says why not.
  static bool Supports(uint32_t version, std::string* why);

  // Chooses the path for `host` (after it is created): the fast one when `wanted` and the
  // linked ENet supports it. `taker` is offered each datagram read on the fast path.
  void Start(_ENetHost* host, bool wanted, bool ipv6Socket, SocketBatch::Taker taker, void* context);
  // Sends what is queued and lets go of the socket (before the host is destroyed).
  void Stop();
  bool on() const { return on_; }

  // Writes the datagrams queued since the last flush (none on the plain path).
  void Flush();
  // Datagrams read ahead of ENet, which a wait on the socket would not see.
  bool HasReadAhead() const;
  // Batched reads that found the socket empty, and batched system calls made so far.
  uint64_t EmptyReads() const;
  uint64_t SocketCalls() const;
  uint64_t Dropped() const;
  // A stream packet sent as a datagram of its own; false when ENet has to send it (always
  // on the plain path).
  bool Send(_ENetPeer& peer, uint8_t channel, std::span<const uint8_t> payload);

 private:
  _ENetHost* host_ = nullptr;
  bool on_ = false;
  bool adopted_ = false;  // the socket layer batches the socket
};

}  // namespace trelvona
