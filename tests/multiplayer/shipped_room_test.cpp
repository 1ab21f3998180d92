// Whole games on the shipped content meet in rooms of a real room service on loopback.
// Each game is played through the script interpreter as a player would play it (buttons
// pressed, text typed); their frames are interleaved, so they meet in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "game/multiplayer/online_session.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "server/embedded_server.h"

namespace trelvona {
namespace {

constexpr float kFrame = 1.f / 60.f;

struct ShippedGame {
  ShippedGame(const std::string& name, uint16_t port, unsigned seed) : nick(name) {
    dir = std::filesystem::temp_directory_path() / ("trelvona-shipped-" + std::to_string(::getpid()) + "-" + nick);
    std::filesystem::remove_all(dir);
    RuntimeOptions options;
    options.dataDir = dir.string();
    options.contentDir = TRELVONA_CONTENT_DIR;
    options.seed = seed;
    options.seeded = true;
    options.server = "127.0.0.1:" + std::to_string(port);
    runtime = std::make_unique<GameRuntime>(options);
    std::string error;
    opened = runtime->Open(error);
    EXPECT_TRUE(opened) << error;
    runner = std::make_unique<ScriptRunner>(*runtime);
  }
  ~ShippedGame() {
    runner.reset();
    runtime.reset();
    std::filesystem::remove_all(dir);
  }
  Engine& engine() { return runtime->engine(); }
  GameObject* Find(const std::string& path) { return engine().Find(path); }
  int SceneIndex() { return engine().activeScene() ? engine().activeScene()->buildIndex() : -1; }
  bool Active(const std::string& path) {
    GameObject* o = Find(path);
    return o && o->activeInHierarchy();
  }

  std::string nick;
  std::filesystem::path dir;
  std::unique_ptr<GameRuntime> runtime;
  std::unique_ptr<ScriptRunner> runner;
  bool opened = false;
};

class ShippedRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(getenv("ECHO") != nullptr, getenv("ECHO") != nullptr);
    StartService(0);
  }
  void TearDown() override {
    games_.clear();
    server_.reset();
  }
  void StartService(uint16_t port) {
    ServerConfig config = EmbeddedServer::LoopbackConfig();
    config.port = port;
    server_ = std::make_unique<EmbeddedServer>(config);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    port_ = server_->port();
  }

  ShippedGame& NewGame(const std::string& nick, const std::string& car) {
    games_.push_back(std::make_unique<ShippedGame>(nick, port_, static_cast<unsigned>(games_.size() + 1)));
    ShippedGame& g = *games_.back();
    Do(g, {"key set secure PlayerName string " + nick, "scene 0", "key set secure SelectedCar string " + car});
    return g;
  }
  // Runs script lines on one game; a line that does not hold fails the test.
  void Do(ShippedGame& g, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
      LineResult r = g.runner->RunLine(line);
      EXPECT_EQ(r.status, LineStatus::Ok) << g.nick << ": " << line << ": " << r.message;
    }
  }
  void Frame() {
    for (auto& g : games_) g->runtime->Step(kFrame);
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void RunFor(double seconds) {
    RunUntil([] { return false; }, seconds);
  }

  // In the lobby after the online button, as a player logs in.
  void LogIn(ShippedGame& g) {
    Do(g, {"press /MenuCanvas/MainMenuPanel/OnlineButton"});
    ASSERT_TRUE(RunUntil([&] { return g.Active("/Multiplayer Menu/LoginPanel"); }))
        << g.nick << " never reached the lobby";
    RunFor(1.5);  // the menu's panels take their taps once they have faded in
  }
  bool InCity(ShippedGame& g) { return g.SceneIndex() == 1 && OwnCar(g) != nullptr; }
  // Creates a day room from the lobby's panel and waits for the city with the car in it.
  void Host(ShippedGame& g, const std::string& room) {
    LogIn(g);
    Do(g, {"press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
           "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" " + room,
           "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\""});
    ASSERT_TRUE(RunUntil([&] { return InCity(g); })) << g.nick << " never drove in the room's city";
  }
  // Joins the first room of the lobby's list.
  void JoinFirstRoom(ShippedGame& g) {
    LogIn(g);
    Do(g, {"press \"/Multiplayer Menu/LoginPanel/RoomListButton\""});
    ASSERT_TRUE(RunUntil([&] {
      GameObject* list = g.Find("/Multiplayer Menu/RoomListPanel/Content");
      return list && list->activeInHierarchy() && list->childCount() > 0;
    }));
    RunFor(0.5);
    Do(g, {"press \"/Multiplayer Menu/RoomListPanel/Content/[0]\""});
  }
  // The car this game drives in the room.
  static GameObject* OwnCar(ShippedGame& g) {
    OnlineSession* s = OnlineSession::Of(g.engine());
    if (!s) return nullptr;
    for (const NetObject& o : s->room().Objects())
      if (o.isMine && o.templateName != "Player")
        if (GameObject* car = s->ObjectOf(o.viewId)) return car;
    return nullptr;
  }
  // The copy of another player's car, by its car name, in this game.
  static GameObject* CopyOf(ShippedGame& g, const std::string& carName) {
    GameObject* o = g.Find("/" + carName);
    return o && o != OwnCar(g) ? o : nullptr;
  }
  static Color Lamp(GameObject* car, const std::string& lamp) {
    GameObject* o = car ? car->FindPath("Lights/" + lamp) : nullptr;
    auto* r = o ? o->GetComponent<Renderer>() : nullptr;
    Material* m = r && !r->materials.empty() ? r->materials[0] : nullptr;
    return m ? m->GetColor("_EmissionColor") : Color{};
  }
  static bool Lit(const Color& c) { return c.r > 0.3f && c.g > 0.3f; }

  std::unique_ptr<EmbeddedServer> server_;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<ShippedGame>> games_;
};

TEST_F(ShippedRoomTest, HornAndLightButtonsOfTheCityReachTheOtherPlayersCopy) {
  ShippedGame& host = NewGame("Hosta", "Passat");
  ShippedGame& guest = NewGame("Guest", "Korvan");
  Host(host, "Lights");
  JoinFirstRoom(guest);
  ASSERT_TRUE(RunUntil([&] { return InCity(guest) && CopyOf(guest, "Passat") && CopyOf(host, "Korvan"); }))
      << guest.SceneIndex() << " " << InCity(guest) << " " << (CopyOf(guest, "Passat") != nullptr) << " "
      << (CopyOf(host, "Korvan") != nullptr);
  GameObject* seen = CopyOf(guest, "Passat");
  auto* horn = seen->FindChild("Horn")->GetComponent<AudioSource>();
  ASSERT_FALSE(horn->isPlaying());

  // The horn button pressed after the car came: the guest hears the host's car.
  Do(host, {"press /DrivingControls/HornButton"});
  EXPECT_TRUE(RunUntil([&] { return horn->isPlaying(); }, 3)) << "the horn never sounded on the copy";

  // The left indicator blinks the host's own lamp and the copy's; switched off, both go
  // dark, and the right lamps never lit.
  Do(host, {"press \"/DrivingControls/Left Indicator Button\""});
  EXPECT_TRUE(RunUntil([&] { return Lit(Lamp(OwnCar(host), "LeftSignal")); }, 2));
  EXPECT_TRUE(RunUntil([&] { return Lit(Lamp(seen, "LeftSignal")); }, 3)) << "the copy's left lamp never lit";
  EXPECT_FALSE(Lit(Lamp(seen, "RightSignal")));
  Do(host, {"expect \"/DrivingControls/Hazard Lights:Button.interactable\" == false",
            "press \"/DrivingControls/Left Indicator Button\""});
  RunFor(1);
  EXPECT_FALSE(Lit(Lamp(seen, "LeftSignal")));
  EXPECT_FALSE(Lit(Lamp(OwnCar(host), "LeftSignal")));

  // The hazard lights blink all four lamps of the copy.
  Do(host, {"press \"/DrivingControls/Hazard Lights\""});
  bool allFour = RunUntil(
      [&] {
        return Lit(Lamp(seen, "LeftSignal")) && Lit(Lamp(seen, "RightSignal")) && Lit(Lamp(seen, "LeftSignal2")) &&
               Lit(Lamp(seen, "RightSignal2"));
      },
      3);
  EXPECT_TRUE(allFour);
}

TEST_F(ShippedRoomTest, EveryPlayerStartsOnAPlaceOfItsOwn) {
  // Three players come into one room; where each car stands is what the host sees.
  ShippedGame& host = NewGame("Hosta", "Passat");
  ShippedGame& second = NewGame("Second", "Korvan");
  ShippedGame& third = NewGame("Third", "Velora");
  Host(host, "Start");
  JoinFirstRoom(second);
  JoinFirstRoom(third);
  ASSERT_TRUE(RunUntil([&] { return InCity(third) && CopyOf(host, "Korvan") && CopyOf(host, "Velora"); }));
  RunFor(1);  // the copies take the streamed poses of their owners' cars
  std::vector<GameObject*> cars = {OwnCar(host), CopyOf(host, "Korvan"), CopyOf(host, "Velora")};
  for (size_t a = 0; a < cars.size(); ++a)
    for (size_t b = a + 1; b < cars.size(); ++b) {
      float apart = Vector3::Distance(cars[a]->transform().position(), cars[b]->transform().position());
      EXPECT_GT(apart, 3.f) << cars[a]->name() << " and " << cars[b]->name() << " started on top of each other";
    }
  // Each stands on one of the city's start places, as offline free drive starts there.
  GameObject* places = nullptr;  // put away once the cars stand there
  for (GameObject* root : host.engine().Roots())
    if (root->name() == "SpawnPoints") places = root;
  ASSERT_NE(places, nullptr);
  for (GameObject* car : cars) {
    bool onAPlace = false;
    for (auto& place : places->children())
      if (GameObject* marker = place->FindChild("Marker"))
        onAPlace |= Vector3::Distance(marker->transform().position(), car->transform().position()) < 1.5f;
    EXPECT_TRUE(onAPlace) << car->name() << " at " << car->transform().position().x << " "
                          << car->transform().position().z;
  }
}

TEST_F(ShippedRoomTest, RoomMasterCannotSendTheRoomToASceneTheGameLacks) {
  ShippedGame& host = NewGame("Hosta", "Passat");
  ShippedGame& guest = NewGame("Guest", "Korvan");
  Host(host, "Nowhere");
  // The master asks for a scene past the build list, and for the menu.
  OnlineSession* session = OnlineSession::Of(host.engine());
  for (int scene : {5, 0}) {
    session->LoadRoomScene(scene);
    RunFor(0.5);
    EXPECT_EQ(host.SceneIndex(), 1) << scene;
    EXPECT_EQ(session->room().CurrentRoom()->scene, 1) << scene;
  }
  // A player who joins now drives in the room's city with the master.
  JoinFirstRoom(guest);
  EXPECT_TRUE(RunUntil([&] { return InCity(guest) && CopyOf(guest, "Passat"); }))
      << "the guest is in scene " << guest.SceneIndex();
}

TEST_F(ShippedRoomTest, LosingTheRoomServiceTakesThePlayerBackToTheLobbyWhichReconnects) {
  ShippedGame& host = NewGame("Hosta", "Passat");
  Host(host, "Gone");
  uint16_t port = port_;
  server_.reset();
  // Back in the menu's online lobby, with the banner saying what happened, trying again.
  ASSERT_TRUE(RunUntil([&] { return host.SceneIndex() == 0 && host.Active("/Multiplayer Menu"); }, 30))
      << "the player stayed in scene " << host.SceneIndex();
  Do(host, {R"(expect "/Multiplayer Menu/TopPanel/FailedBg.activeSelf" == true)",
            R"(expect "/Multiplayer Menu/TopPanel/FailedBg/FailedText:Text.text" == "Lost the connection to the room")",
            R"(expect "/Multiplayer Menu/CheckInternet.activeSelf" == true)",
            R"(expect "/Multiplayer Menu/CheckInternet:Text.text" contains "Reconnecting")",
            "expect /MenuCanvas/MainMenuPanel.activeSelf == false"});
  // The service comes back: the lobby reconnects by itself and lists rooms again.
  StartService(port);
  EXPECT_TRUE(RunUntil([&] { return host.Active("/Multiplayer Menu/LoginPanel"); }, 20));
  Do(host, {R"(expect "/Multiplayer Menu/CheckInternet.activeSelf" == false)",
            R"(expect "/Multiplayer Menu/CheckInternet:Text.text" == "Connecting...")",
            R"(expect "/Multiplayer Menu/TopPanel/Log:Text.text" contains "Lost the connection")"});
}

}  // namespace
}  // namespace trelvona
