#pragma once
// A real server on a free loopback port and helpers that pump real clients until
// something arrives or a short deadline passes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/chat_client.h"
#include "platform/net/room_client.h"
#include "server/embedded_server.h"
#include "server/game_log/service_log_to_game_log.h"

namespace trelvona {

// A loopback UDP port held open that never answers: a connect to it can only time out.
// A stopped server's port would do the same until another test, running at the same time,
// starts a server on it.
class SilentPort {
 public:
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&at), size) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port_ = ntohs(at.sin_port);
  }
  ~SilentPort() {
    if (fd_ >= 0) close(fd_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  uint16_t port() const { return port_; }  // 0 when no port could be held
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Records every event of one room client as a short line, plus what tests look at most.
class RecordingCallbacks : public RoomCallbacks {
 public:
  std::vector<std::string> events;
  std::vector<RoomInfo> lastList;
  int16_t lastCode = 0;
  std::string lastMessage;
  std::vector<int> scenes;
  std::vector<NetObject> instantiated;
  std::vector<int> destroyed;
  bool Saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

  void OnConnectedToMaster() override { events.push_back("connected"); }
  void OnDisconnected(DisconnectCause c) override { events.push_back(std::string("disconnected:") + ToText(c)); }
  void OnJoinedLobby() override { events.push_back("lobby"); }
  void OnLeftLobby() override { events.push_back("left-lobby"); }
  void OnRoomListUpdate(const std::vector<RoomInfo>& l) override {
    events.push_back("list");
    lastList = l;
  }
  void OnCreatedRoom() override { events.push_back("created"); }
  void OnJoinedRoom() override { events.push_back("joined"); }
  void OnLeftRoom() override { events.push_back("left"); }
  void OnCreateRoomFailed(int16_t c, const std::string& m) override { Fail("create-failed", c, m); }
  void OnJoinRoomFailed(int16_t c, const std::string& m) override { Fail("join-failed", c, m); }
  void OnJoinRandomFailed(int16_t c, const std::string& m) override { Fail("random-failed", c, m); }
  void OnPlayerEnteredRoom(const NetPlayer& p) override { events.push_back("enter:" + std::to_string(p.actorNumber)); }
  void OnPlayerLeftRoom(const NetPlayer& p) override { events.push_back("leave:" + std::to_string(p.actorNumber)); }
  void OnMasterClientSwitched(const NetPlayer& p) override {
    events.push_back("master:" + std::to_string(p.actorNumber));
  }
  void OnPlayerPropertiesUpdate(const NetPlayer& p, const PropertyTable&) override {
    events.push_back("props:" + std::to_string(p.actorNumber));
  }
  void OnRoomPropertiesUpdate(const PropertyTable&) override { events.push_back("room-props"); }
  void OnObjectInstantiated(const NetObject& o) override {
    events.push_back("object:" + std::to_string(o.viewId));
    instantiated.push_back(o);
  }
  void OnObjectDestroyed(const NetObject& o) override { destroyed.push_back(o.viewId); }
  void OnLoadScene(int s) override {
    events.push_back("scene:" + std::to_string(s));
    scenes.push_back(s);
  }
  void OnOperationRefused(const std::string& op, int16_t c, const std::string& m) override {
    Fail("refused:" + op, c, m);
  }

 private:
  void Fail(const std::string& what, int16_t c, const std::string& m) {
    events.push_back(what);
    lastCode = c;
    lastMessage = m;
  }
};

// A room client with its recorder.
struct TestPlayer {
  RecordingCallbacks cb;
  RoomClient client{&cb};
};

class LoopbackFixture : public ::testing::Test {
 protected:
  static ServerConfig TestConfig() {
    ServerConfig c = EmbeddedServer::LoopbackConfig();
    c.inactiveSeconds = 0.5;
    c.tickRate = 20;
    c.peersPerAddress = 64;
    c.connectsPerSecondPerAddress = 200;
    // CI runs these tests once more on ENet's plain path.
    const char* path = std::getenv("TRELVONA_TEST_FAST_PATH");
    c.fastPath = !(path && std::string(path) == "off");
    return c;
  }
  void SetUp() override { StartServer(TestConfig()); }
  void StartServer(const ServerConfig& c) {
    // The checks read the service's lines and the clients' from one capture.
    SendServiceLogToGameLog();
    server_ = std::make_unique<EmbeddedServer>(c);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }
  uint16_t port() const { return server_->port(); }

  // Services every client (and extra pumps) until `done` holds; false after `seconds`.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto* p : players_) p->client.Service();
      for (auto* c : chats_) c->Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void PumpFor(double seconds) {
    PumpUntil([] { return false; }, seconds);
  }

  TestPlayer& NewPlayer(const std::string& nick) {
    owned_.push_back(std::make_unique<TestPlayer>());
    TestPlayer& p = *owned_.back();
    players_.push_back(&p);
    p.client.SetNickName(nick);
    return p;
  }
  // Connected and in the default lobby.
  TestPlayer& LobbyPlayer(const std::string& nick) {
    TestPlayer& p = NewPlayer(nick);
    EXPECT_TRUE(p.client.ConnectToAddress("127.0.0.1", port(), "test"));
    EXPECT_TRUE(PumpUntil([&] { return p.client.State() == ClientState::ConnectedToMaster; })) << nick;
    p.client.JoinLobby();
    EXPECT_TRUE(PumpUntil([&] { return p.client.InLobby(); })) << nick;
    return p;
  }
  // Two lobby players in one room: the first created it, the second joined.
  std::pair<TestPlayer*, TestPlayer*> TwoInRoom(const std::string& room, const std::string& first,
                                                const std::string& second) {
    TestPlayer& a = LobbyPlayer(first);
    TestPlayer& b = LobbyPlayer(second);
    a.client.CreateRoom(room, RoomOptions{});
    EXPECT_TRUE(PumpUntil([&] { return a.client.InRoom(); })) << first;
    b.client.JoinRoom(room);
    EXPECT_TRUE(PumpUntil([&] { return b.client.InRoom(); })) << second;
    return {&a, &b};
  }
  void AddChat(ChatClient& c) { chats_.push_back(&c); }

  std::unique_ptr<EmbeddedServer> server_;
  std::vector<std::unique_ptr<TestPlayer>> owned_;
  std::vector<TestPlayer*> players_;
  std::vector<ChatClient*> chats_;
};

}  // namespace trelvona
