/*
 * Drives one ENet client connection by hand against a server on this machine. Connect must succeed
 * before anything is sent, since sending goes through peer_. Traffic is taken in only while
 * Connect, Receive or WaitFor is polling, and disconnected_ changes only in the last two. Those
 * two draw on the same events, so a packet taken by one is gone for the other.
 */
#include "tests/net/raw_peer.h"

#include <enet/enet.h>

#include <chrono>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/wire_reader.h"

namespace trelvona {

RawPeer::RawPeer() {
  EnetRuntime::Ensure();
  host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
}

RawPeer::~RawPeer() {
  // The peer lives inside the host, so it is told to disconnect before the host is destroyed.
  if (peer_ && !disconnected_) enet_peer_disconnect_now(peer_, 0);
  if (host_) enet_host_destroy(host_);
}

bool RawPeer::Connect(uint16_t port, int timeoutMs) {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  peer_ = enet_host_connect(host_, &a, kChannelCount, 0);
  ENetEvent ev;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) return true;
  }
  return false;
}

bool RawPeer::Hello(const std::string& nick, uint32_t version) {
  WireWriter w(MsgType::Hello);
  w.U32(version).Str("test").Str(nick);
  Send(w);
  return WaitFor(MsgType::Welcome, 2000);
}

void RawPeer::SendBytes(std::span<const uint8_t> bytes, bool reliable) {
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet owns the packet only once it is queued; on failure it is still ours to free.
  if (enet_peer_send(peer_, reliable ? kReliableChannel : kStreamChannel, p) != 0) enet_packet_destroy(p);
  // Nothing services the host between calls, so without the flush the packet would sit queued
  // until the next poll.
  enet_host_flush(host_);
}

std::vector<std::vector<uint8_t>> RawPeer::Receive(int ms) {
  std::vector<std::vector<uint8_t>> out;
  ENetEvent ev;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Runs for the whole time even after packets or a disconnect; with ms at 0 it never polls.
  while (std::chrono::steady_clock::now() < end) {
    if (enet_host_service(host_, &ev, 5) <= 0) continue;
    if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
      out.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
      enet_packet_destroy(ev.packet);
    } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
      disconnected_ = true;
    }
  }
  return out;
}

bool RawPeer::WaitFor(MsgType type, int ms, std::vector<uint8_t>* out) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  ENetEvent ev;
  while (std::chrono::steady_clock::now() < end) {
    if (enet_host_service(host_, &ev, 5) <= 0) continue;
    if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected_ = true;
    if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
    std::vector<uint8_t> bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength);
    enet_packet_destroy(ev.packet);
    WireReader r = WireReader::Parse(bytes.data(), bytes.size(), WireReader::ClientLimits());
    // Packets of other types are dropped here, not kept for a later call.
    if (r.U32() == static_cast<uint8_t>(type)) {
      if (out) *out = std::move(bytes);
      return true;
    }
  }
  return false;
}

}  // namespace trelvona
