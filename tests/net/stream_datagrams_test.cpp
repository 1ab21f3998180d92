// The server's own stream datagrams against real ENet hosts on loopback: what it writes a
// plain ENet client receives, and what it takes from a client is exactly a lone stream
// packet of that client's connection.
#include "server/stream_datagrams.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {
namespace {

// A server host with one connected client host.
class StreamDatagramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnetRuntime::Ensure());
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    server_ = enet_host_create(&a, 4, kChannelCount, 0, 0);
    ASSERT_NE(server_, nullptr);
    enet_socket_get_address(server_->socket, &a);
    client_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ASSERT_NE(client_, nullptr);
    toServer_ = enet_host_connect(client_, &a, kChannelCount, 0);
    ENetEvent ev;
    for (int i = 0; i < 500 && (!peer_ || toServer_->state != ENET_PEER_STATE_CONNECTED); ++i) {
      enet_host_service(client_, &ev, 1);
      if (enet_host_service(server_, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) peer_ = ev.peer;
    }
    ASSERT_NE(peer_, nullptr);
    ASSERT_EQ(toServer_->state, ENET_PEER_STATE_CONNECTED);
  }
  void TearDown() override {
    if (client_) enet_host_destroy(client_);
    if (server_) enet_host_destroy(server_);
  }

  // Packets the client host receives on the stream channel within a short wait.
  std::vector<std::string> ClientReceives() {
    std::vector<std::string> got;
    ENetEvent ev;
    for (int i = 0; i < 20; ++i)
      while (enet_host_service(client_, &ev, 1) > 0)
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          if (ev.channelID == kStreamChannel)
            got.emplace_back(reinterpret_cast<char*>(ev.packet->data), ev.packet->dataLength);
          enet_packet_destroy(ev.packet);
        }
    return got;
  }

  // The next datagram the client's host sends, read off the server's socket before the
  // server host sees it.
  struct Datagram {
    std::vector<uint8_t> bytes;
    ENetAddress from{};
  };
  Datagram NextFromClient() {
    Datagram d;
    d.bytes.resize(ENET_PROTOCOL_MAXIMUM_MTU);
    ENetBuffer b{d.bytes.data(), d.bytes.size()};
    for (int i = 0; i < 200; ++i) {
      int n = enet_socket_receive(server_->socket, &d.from, &b, 1);
      if (n > 0) {
        d.bytes.resize(static_cast<size_t>(n));
        return d;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the client sent nothing";
    return {};
  }
  Datagram ClientStreams(const std::string& text) {
    enet_peer_send(toServer_, kStreamChannel, enet_packet_create(text.data(), text.size(), 0));
    enet_host_flush(client_);
    return NextFromClient();
  }

  ENetHost* server_ = nullptr;
  ENetHost* client_ = nullptr;
  ENetPeer* toServer_ = nullptr;
  ENetPeer* peer_ = nullptr;  // the client, as the server sees it
};

TEST_F(StreamDatagramsTest, WrittenPacketsReachAPlainEnetClientInOrderAcrossTheSequenceWrap) {
  // ENet numbers a channel's unreliable packets in 16 bits and sends the one that would
  // wrap reliably; the server leaves that packet to ENet and carries on after it.
  peer_->channels[kStreamChannel].outgoingUnreliableSequenceNumber = 0xFFF0;
  std::vector<std::string> sent;
  int leftToEnet = 0;
  for (int i = 0; i < 40; ++i) {
    std::string text = "relay " + std::to_string(i);
    sent.push_back(text);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!StreamDatagrams::Send(*server_, *peer_, kStreamChannel, bytes)) {
      ++leftToEnet;
      enet_peer_send(peer_, kStreamChannel, enet_packet_create(text.data(), text.size(), 0));
      enet_host_flush(server_);
    }
    // One at a time: a later packet overtaking an earlier one is dropped as stale, by
    // ENet's rules as well as by the server's.
    ASSERT_EQ(ClientReceives(), std::vector<std::string>{text}) << "packet " << i;
  }
  EXPECT_EQ(leftToEnet, 1);
  EXPECT_EQ(peer_->channels[kStreamChannel].outgoingUnreliableSequenceNumber, 24);
}

TEST_F(StreamDatagramsTest, WritesOnlyWhatFitsOneDatagramToAConnectedPeer) {
  std::vector<uint8_t> fits(peer_->mtu - StreamDatagrams::kPrefixBytes, 'f');
  EXPECT_TRUE(StreamDatagrams::Send(*server_, *peer_, kStreamChannel, fits));
  std::vector<uint8_t> tooLarge(fits.size() + 1, 't');
  EXPECT_FALSE(StreamDatagrams::Send(*server_, *peer_, kStreamChannel, tooLarge)) << "ENet fragments it";
  EXPECT_FALSE(StreamDatagrams::Send(*server_, *peer_, kChannelCount, fits)) << "no such channel";
  enet_peer_disconnect_now(peer_, 0);
  EXPECT_FALSE(StreamDatagrams::Send(*server_, *peer_, kStreamChannel, fits)) << "the peer is gone";
}

TEST_F(StreamDatagramsTest, TakesOnlyALoneStreamPacketOfTheConnectedPeerAtItsAddress) {
  Datagram real = ClientStreams("record");
  ASSERT_FALSE(real.bytes.empty());
  StreamDatagrams::Incoming in;
  enet_uint32 packetsBefore = server_->totalReceivedPackets;
  ASSERT_TRUE(StreamDatagrams::Read(*server_, real.from.host, real.from.port, real.bytes, kStreamChannel, &in));
  EXPECT_EQ(in.peer, peer_);
  EXPECT_EQ(std::string(in.payload.begin(), in.payload.end()), "record");
  EXPECT_EQ(server_->totalReceivedPackets, packetsBefore + 1) << "counted as ENet counts a datagram";
  EXPECT_EQ(StreamDatagrams::SlotOf(real.bytes.data(), real.bytes.size()), static_cast<int>(peer_ - server_->peers));

  // The command follows ENet's header: two bytes, or four with the sent time.
  const size_t at = (real.bytes[0] & 0x80) ? 4 : 2;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&, ENetAddress&)> change;
  };
  const Case cases[] = {
      {"another port", [](auto&, ENetAddress& from) { ++from.port; }},
      {"another session", [](auto& b, auto&) { b[0] ^= 0x10; }},
      {"a slot with no connection", [](auto& b, auto&) { b[1] ^= 0x01; }},
      {"a slot past the host's peers", [](auto& b, auto&) { b[0] |= 0x0f; }},
      {"compressed", [](auto& b, auto&) { b[0] |= 0x40; }},
      {"another channel", [at](auto& b, auto&) { b[at + 1] = kReliableChannel; }},
      {"acknowledgement asked", [at](auto& b, auto&) { b[at] |= ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE; }},
      {"unsequenced", [at](auto& b, auto&) { b[at] = ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED; }},
      {"length past the end", [at](auto& b, auto&) { ++b[at + 7]; }},
      {"truncated", [](auto& b, auto&) { b.pop_back(); }},
      {"a second command after it",
       [](auto& b, auto&) {
         b.insert(b.end(), {ENET_PROTOCOL_COMMAND_PING, 0xff, 0, 1});
       }},
      {"header only", [](auto& b, auto&) { b.resize(2); }},
      {"one byte", [](auto& b, auto&) { b.resize(1); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = real.bytes;
    ENetAddress from = real.from;
    c.change(bytes, from);
    EXPECT_FALSE(StreamDatagrams::Read(*server_, from.host, from.port, bytes, kStreamChannel, &in)) << c.what;
  }

  // A datagram that bundles the stream packet with a reliable message is ENet's.
  enet_peer_send(toServer_, kReliableChannel, enet_packet_create("hello", 5, ENET_PACKET_FLAG_RELIABLE));
  Datagram bundled = ClientStreams("record 2");
  EXPECT_FALSE(
      StreamDatagrams::Read(*server_, bundled.from.host, bundled.from.port, bundled.bytes, kStreamChannel, &in));
}

}  // namespace
}  // namespace trelvona
