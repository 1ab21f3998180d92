#pragma once
// A room service on a free loopback port and game clients, each a whole engine with its
// own profile stores, online session and small menu and city scenes built in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/multiplayer/online_session.h"
#include "platform/engine/engine.h"
#include "platform/store/profile_stores.h"
#include "server/embedded_server.h"

namespace trelvona {

class ChatGui;
class MultiplayerController;
class ServerManager;

struct GameClient {
  GameClient(const std::string& name, uint16_t port, unsigned seed);
  ~GameClient();
  SecureStore& secure() { return stores->secure(); }
  PlainStore& plain() { return stores->plain(); }
  RoomClient& room() { return session->room(); }
  int SceneIndex() const { return engine.activeScene() ? engine.activeScene()->buildIndex() : -1; }
  GameObject* Find(const std::string& path) const { return engine.Find(path); }
  ServerManager* lobby() const;
  MultiplayerController* hud() const;
  ChatGui* chat() const;
  // Engine objects made for the other players' cars.
  std::vector<GameObject*> CarCopies() const;
  GameObject* MyCar() const;

  std::filesystem::path dir;
  std::unique_ptr<ProfileStores> stores;
  Engine engine;
  OnlineSession* session = nullptr;
};

class OnlineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  GameClient& NewClient(const std::string& nick);
  // Ticks every client (1/60 s of game time, about a millisecond of wall time) until
  // `done` holds; false after `seconds` of wall time.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 10);
  void PumpFrames(int frames);
  // Logged in from the menu and in the lobby.
  GameClient& LobbyClient(const std::string& nick);
  // Creates a room from the lobby panel and waits until its city is up.
  void CreateRoom(GameClient& c, const std::string& name, const std::string& password, bool night);
  // Presses the room's line (and, for a locked room, types the password and enters).
  void PressRoomLine(GameClient& c, const std::string& room, const std::string& password);

  std::unique_ptr<EmbeddedServer> server_;
  std::vector<std::unique_ptr<GameClient>> clients_;
};

}  // namespace trelvona
