/*
 * Takes apart and builds ENet datagrams that hold exactly one unreliable packet. Reading returns
 * false before it changes a counter or the output, so a refused datagram can still be handed to
 * ENet untouched. Sending takes its sequence numbers from the peer's own channel, so these packets
 * share one numbering with those ENet writes there. Both directions add to ENet's traffic totals,
 * and both decline hosts that use a checksum or a compressor.
 */
#include "server/stream_datagrams.h"

#include <enet/enet.h>

namespace trelvona {
namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The low 12 bits: a field of 0x9005 has the sent-time flag, session 1 and slot 5.
constexpr uint16_t kPeerBits =
    static_cast<uint16_t>(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
constexpr size_t kCommandBytes = sizeof(ENetProtocolSendUnreliable);
// 2 bytes of peer field plus the 8-byte command; the optional sent time is not part of the prefix.
static_assert(StreamDatagrams::kPrefixBytes == sizeof(enet_uint16) + kCommandBytes);

// Hosts with a checksum or a compressor change every datagram; the server uses neither.
bool PlainDatagrams(const ENetHost& host) { return host.checksum == nullptr && host.compressor.context == nullptr; }

}  // namespace

int StreamDatagrams::SlotOf(const uint8_t* data, size_t size) {
  if (size < sizeof(enet_uint16)) return -1;
  return Be16(data) & kPeerBits;
}

bool StreamDatagrams::Read(ENetHost& host, uint32_t fromHost, uint16_t fromPort, std::span<const uint8_t> datagram,
                           uint8_t channel, Incoming* out) {
  const uint8_t* d = datagram.data();
  int slot = SlotOf(d, datagram.size());
  // The slot comes from the sender, so it is checked against peerCount before it indexes
  // host.peers.
  if (slot < 0 || static_cast<size_t>(slot) >= host.peerCount || !PlainDatagrams(host)) return false;
  uint16_t field = Be16(d);
  if (field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  ENetPeer& peer = host.peers[slot];
  if (peer.state != ENET_PEER_STATE_CONNECTED || peer.address.host != fromHost || peer.address.port != fromPort)
    return false;
  auto session =
      static_cast<uint8_t>((field & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
  // A peer whose outgoing ID is the maximum uses no sessions, so its session bits are not
  // compared.
  if (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != peer.incomingSessionID) return false;
  // The command starts at byte 4 when a sent time is present, otherwise at byte 2.
  size_t at = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
  if (datagram.size() < at + kCommandBytes) return false;
  // No flag bits: ENet never asks for an acknowledgement of an unreliable packet.
  if (d[at] != ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE || d[at + 1] != channel || channel >= peer.channelCount)
    return false;
  size_t length = Be16(d + at + 6);
  // An exact fit rules out bundles: with a sent time and a 20-byte payload, 4 + 8 + 20 must be 32.
  if (at + kCommandBytes + length != datagram.size()) return false;
  host.totalReceivedPackets += 1;
  host.totalReceivedData += static_cast<enet_uint32>(datagram.size());
  peer.incomingDataTotal += static_cast<enet_uint32>(datagram.size());
  out->peer = &peer;
  // Borrows the datagram's bytes, so it is valid only as long as they are.
  out->payload = datagram.subspan(at + kCommandBytes, length);
  return true;
}

bool StreamDatagrams::Send(ENetHost& host, ENetPeer& peer, uint8_t channel, std::span<const uint8_t> payload) {
  if (peer.state != ENET_PEER_STATE_CONNECTED || channel >= peer.channelCount || !PlainDatagrams(host)) return false;
  if (kPrefixBytes + payload.size() > peer.mtu) return false;
  ENetChannel& ch = peer.channels[channel];
  // 65535 is the last number used here; the check precedes the increment, so a refusal leaves the
  // sequence as it was.
  if (ch.outgoingUnreliableSequenceNumber >= 0xFFFF) return false;
  ++ch.outgoingUnreliableSequenceNumber;
  uint16_t field = peer.outgoingPeerID;
  if (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID)
    field = static_cast<uint16_t>(field | peer.outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
  uint8_t prefix[kPrefixBytes];
  PutBe16(prefix, field);
  prefix[2] = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
  prefix[3] = channel;
  // The receiver takes the packet as following the channel's last reliable one.
  PutBe16(prefix + 4, ch.outgoingReliableSequenceNumber);
  PutBe16(prefix + 6, ch.outgoingUnreliableSequenceNumber);
  PutBe16(prefix + 8, static_cast<uint16_t>(payload.size()));
  ENetBuffer buffers[2] = {{prefix, kPrefixBytes}, {const_cast<uint8_t*>(payload.data()), payload.size()}};
  // The sequence number stays spent, and true keeps the caller from sending the payload again
  // through ENet.
  if (enet_socket_send(host.socket, &peer.address, buffers, 2) < 0)
    return true;  // lost, as an unreliable packet may be
  host.totalSentPackets += 1;
  host.totalSentData += static_cast<enet_uint32>(kPrefixBytes + payload.size());
  // The peer's total leaves out the 2-byte header that the host's total includes.
  peer.outgoingDataTotal += static_cast<enet_uint32>(kCommandBytes + payload.size());
  return true;
}

}  // namespace trelvona
