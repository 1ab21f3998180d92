// What the server's host counts as unfinished handshakes, fed raw CONNECT datagrams.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "server/embedded_server.h"
#include "server/server_host.h"

namespace trelvona {
namespace {

// A client's CONNECT as ENet writes it: the header naming no peer slot, then the command.
std::vector<uint8_t> ConnectDatagram(uint32_t connectId) {
  ENetProtocolHeader header{};
  header.peerID =
      htons(static_cast<uint16_t>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
  ENetProtocolConnect connect{};
  connect.header.command =
      static_cast<uint8_t>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
  connect.header.channelID = 0xFF;
  connect.header.reliableSequenceNumber = htons(1);
  connect.incomingSessionID = connect.outgoingSessionID = 0xFF;
  connect.mtu = htonl(1392);
  connect.windowSize = htonl(65536);
  connect.channelCount = htonl(2);
  connect.packetThrottleInterval = htonl(5000);
  connect.packetThrottleAcceleration = connect.packetThrottleDeceleration = htonl(2);
  connect.connectID = connectId;
  std::vector<uint8_t> d(sizeof header + sizeof connect);
  std::memcpy(d.data(), &header, sizeof header);
  std::memcpy(d.data() + sizeof header, &connect, sizeof connect);
  return d;
}

// Clients whose server is slow to answer send their CONNECT again. The repeats must not
// count as more handshakes: with room for exactly the clients' handshakes, none of them
// is refused or ends another one.
TEST(HandshakeGuardTest, ARetriedConnectIsTheSameHandshake) {
  ServerConfig config = EmbeddedServer::LoopbackConfig();
  config.halfOpenPerAddress = 3;
  config.halfOpenTotal = 3;
  config.handshakeTimeoutSeconds = 5;
  ServerHost host(config);
  std::string error;
  ASSERT_TRUE(host.Open(&error)) << error;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(host.port());
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  std::vector<int> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(socket(AF_INET, SOCK_DGRAM, 0));
  // All of them in one read of the server's socket, the repeats interleaved.
  for (int attempt = 0; attempt < 4; ++attempt)
    for (size_t i = 0; i < clients.size(); ++i) {
      std::vector<uint8_t> d = ConnectDatagram(0x1000u + static_cast<uint32_t>(i));
      sendto(clients[i], d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (std::chrono::steady_clock::now() < until) host.Poll(5);
  ServerMetrics m = host.PublishedMetrics();
  EXPECT_EQ(m.drops["handshake_over_limit"], 0u);
  EXPECT_EQ(m.drops["handshake_evicted"], 0u);
  EXPECT_EQ(m.handshakesUnderWay, 3u);
  for (int fd : clients) close(fd);
}

}  // namespace
}  // namespace trelvona
