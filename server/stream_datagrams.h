#pragma once
// Stream packets in and out of the server without ENet's queues, in ENet's own datagram
// format, so clients stay plain ENet.
//
// Every stream record costs ENet a packet, a command and a copy on the way in, and again
// on the way out, plus its share of a pass over every peer. The server instead takes a
// client's datagram that carries nothing but one unreliable packet on the stream channel
// as it is read (after the checks ENet makes of a peer's datagram: its slot, state,
// session and address), and writes each stream packet as one such datagram of its own.
// Anything else (reliable messages, acknowledgements, pings, bundles, fragments) goes
// through ENet as before.
#include <cstddef>
#include <cstdint>
#include <span>

struct _ENetHost;
struct _ENetPeer;

namespace trelvona {

class StreamDatagrams {
 public:
  // ENet's header (peer and session) and the unreliable command ahead of the payload.
  static constexpr size_t kPrefixBytes = 10;

  // The peer slot a datagram's header names, or -1 when it is too short to name one.
  static int SlotOf(const uint8_t* data, size_t size);

  struct Incoming {
    _ENetPeer* peer = nullptr;
    std::span<const uint8_t> payload;
  };
  // The datagram's one unreliable packet on `channel`, when that is all it carries and it
  // comes from the connected peer its header names, from that peer's address and in its
  // session. Counts it in the host's and peer's traffic as ENet would.
  static bool Read(_ENetHost& host, uint32_t fromHost, uint16_t fromPort, std::span<const uint8_t> datagram,
                   uint8_t channel, Incoming* out);

  // Writes the payload to the peer as one unreliable packet on `channel`, through the
  // host's socket. False, with nothing sent, when ENet has to send it: the peer is not
  // connected, the packet would not fit one datagram, or the channel's sequence is about
  // to wrap (ENet sends that packet reliably and starts the sequence over).
  static bool Send(_ENetHost& host, _ENetPeer& peer, uint8_t channel, std::span<const uint8_t> payload);
};

}  // namespace trelvona
