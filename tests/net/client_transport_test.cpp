// The game's ENet connection against a plain ENet host standing in for a server.
#include "platform/net/client_transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/protocol/enet_runtime.h"
#include "platform/net/protocol/protocol.h"
#include "platform/net/protocol/wire_writer.h"

namespace trelvona {
namespace {

struct PlainServer {
  ENetHost* host = nullptr;
  int streamPackets = 0;
  PlainServer() {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    host = enet_host_create(&address, 4, kChannelCount, 0, 0);
  }
  ~PlainServer() {
    if (host) enet_host_destroy(host);
  }
  uint16_t port() const {
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    return bound.port;
  }
  void Service() {
    ENetEvent ev;
    while (enet_host_service(host, &ev, 0) > 0)
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        if (ev.channelID == kStreamChannel) ++streamPackets;
        enet_packet_destroy(ev.packet);
      }
  }
};

void Drain(ClientTransport& client) {
  ClientTransport::Event event;
  while (client.Poll(event)) {
  }
}

void Exchange(ClientTransport& client, PlainServer& server, int serverLagMs) {
  client.Send(WireWriter(MsgType::Ping), true);
  client.Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(serverLagMs));
  server.Service();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Drain(client);
}

// A server that acknowledges late (a loaded node reads its socket every few ms) makes
// ENet's throttle fall; the car's records must still all leave.
TEST(ClientTransportTest, RecordsAllLeaveWhileTheServersRoundTripGrows) {
  ASSERT_TRUE(EnetRuntime::Ensure());
  PlainServer server;
  ASSERT_NE(server.host, nullptr);
  ClientTransport client;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port(), &error)) << error;
  for (int i = 0; i < 200 && !client.connected(); ++i) {
    server.Service();
    Drain(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(client.connected());
  for (int i = 0; i < 5; ++i) Exchange(client, server, 1);
  // ENet takes a new round-trip baseline only every throttle interval (5 s); move its
  // clock past one so the quick exchanges set the baseline the slow ones are held to.
  enet_time_set(enet_time_get() + 6000);
  for (int i = 0; i < 5; ++i) Exchange(client, server, 1);
  for (int i = 0; i < 12; ++i) Exchange(client, server, 60);

  const int records = 64;
  for (int i = 0; i < records; ++i) client.Send(WireWriter(MsgType::Stream), false);
  client.Flush();
  for (int i = 0; i < 50 && server.streamPackets < records; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server.Service();
  }
  EXPECT_EQ(server.streamPackets, records);
}

}  // namespace
}  // namespace trelvona
