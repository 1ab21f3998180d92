/*
 * Runs several complete game clients in one process against a room server on loopback. Each client
 * owns its engine, profile stores and online session, and its scenes, cars and room lines are
 * small trees assembled here. The pump functions tick all clients in turn on the test's thread, so
 * waiting for one client also moves the others. The usual path is server start, NewClient for the
 * menu, LobbyClient for the login, then CreateRoom or PressRoomLine to enter a city.
 */
#include "tests/multiplayer/online_fixture.h"

#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "game/multiplayer/chat_gui.h"
#include "game/multiplayer/emission.h"
#include "game/multiplayer/horn_mp.h"
#include "game/multiplayer/kanal_secim.h"
#include "game/multiplayer/multiplayer_controller.h"
#include "game/multiplayer/name_pick_gui.h"
#include "game/multiplayer/network_view.h"
#include "game/multiplayer/player_name.h"
#include "game/multiplayer/player_properties.h"
#include "game/multiplayer/pressing_button.h"
#include "game/multiplayer/room_list_entry.h"
#include "game/multiplayer/server_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/material.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_network_sync.h"
#include "tests/multiplayer/test_parts.h"

namespace trelvona {

namespace {

using Tree = std::unique_ptr<GameObject>;

// The object belongs to the caller until it is moved into a parent or into the scene's roots.
Tree Obj(Engine& e, const std::string& name, bool active = true) {
  auto o = std::make_unique<GameObject>(&e, name);
  if (!active) o->SetActive(false);
  return o;
}

// Ownership goes to the parent; the returned pointer is only borrowed.
GameObject* Child(GameObject* parent, const std::string& name, bool active = true) {
  return parent->AddChild(Obj(parent->engine(), name, active));
}

template <class T>
T* ChildWith(GameObject* parent, const std::string& name, bool active = true) {
  return Child(parent, name, active)->AddComponent<T>();
}

// Returns two roots: the lobby with its manager and widgets, and the menu whose children carry the
// names RoomListEntry declares. PressRoomLine finds the password panel by those same names, so
// they must come from the constants.
std::vector<Tree> Menu(Engine& e) {
  auto lobby = Obj(e, "Lobby");
  auto menuRoot = Obj(e, RoomListEntry::kMenuName);
  lobby->set_tag("ServerManager");
  auto* m = lobby->AddComponent<ServerManager>();
  // Stays valid after menuRoot is moved into the roots, since the move hands over ownership and
  // leaves the object where it is.
  GameObject* menu = menuRoot.get();
  Child(menu, "Main");
  m->loginPanel = Child(menu, "Login", false);
  m->createRoomPanel = Child(menu, "CreateRoom");
  Child(menu, "CreateFailed", false);
  Child(menu, "JoinFailed", false);
  GameObject* password = Child(menu, RoomListEntry::kPasswordPanelName, false);
  ChildWith<InputField>(password, "Input");
  ChildWith<Button>(password, RoomListEntry::kEnterButtonName);
  Child(menu, RoomListEntry::kWrongPasswordName, false);
  m->multiplayerMenu = menu;
  m->passwordPanel = password;
  m->checkInternet = Child(lobby.get(), "CheckInternet", false);
  m->loadingPanel = Child(lobby.get(), "Loading", false);
  m->roomListPanel = Child(lobby.get(), "RoomList");
  m->topPanel = Child(lobby.get(), "Top");
  m->roomNameInput = ChildWith<InputField>(lobby.get(), "RoomNameInput");
  m->roomNameText = ChildWith<Text>(lobby.get(), "RoomNameText");
  m->passwordInput = ChildWith<InputField>(lobby.get(), "PasswordInput");
  m->dayText = ChildWith<Text>(lobby.get(), "Day");
  m->nightText = ChildWith<Text>(lobby.get(), "Night");
  m->roomListContent = Child(m->roomListPanel, "Content");
  // Has to match the template name registered in the GameClient constructor.
  m->roomListLineTemplate = "RoomListLine";
  m->failedText = ChildWith<Text>(lobby.get(), "FailedText");
  m->failedBg = ChildWith<Image>(lobby.get(), "FailedBg", false);
  m->failedBg->color = Color::Black();

  auto* name = ChildWith<PlayerName>(lobby.get(), "Name");
  name->playerNameInput = ChildWith<InputField>(lobby.get(), "NameInput");
  name->playerNameText = ChildWith<Text>(lobby.get(), "NameText");
  name->placeholderText = ChildWith<Text>(lobby.get(), "NamePlaceholder");
  name->placeHolder = ChildWith<Text>(lobby.get(), "NameStored");
  name->playerNameMenu = Child(lobby.get(), "RenamePanel", false);
  name->goldText = ChildWith<Text>(lobby.get(), "Gold");
  name->warningText = ChildWith<Text>(lobby.get(), "Warning");
  name->warningBg = ChildWith<Image>(lobby.get(), "WarningBg", false);
  // The price of a rename: a player with 250 gold is left with 150, and one with 99 cannot rename.
  name->gold = 100;

  auto* props = ChildWith<PlayerProperties>(lobby.get(), "Properties");
  props->cars = Child(lobby.get(), "Cars");
  // The same two names are registered as car templates in GameClient. Materials are requested per
  // car, such as CivicPaint and CivicRims, so the cars do not ask for each other's.
  for (const char* car : {kTestCar, "Civic"}) {
    GameObject* c = Child(props->cars, car);
    auto* info = c->AddComponent<FakeCarInfo>();
    info->carPaint = e.GetOrCreateMaterial(std::string(car) + "Paint");
    info->wheelCarPaint = e.GetOrCreateMaterial(std::string(car) + "Rims");
    c->AddComponent<VehicleController>();
  }
  std::vector<Tree> roots;
  roots.push_back(std::move(lobby));
  roots.push_back(std::move(menuRoot));
  return roots;
}

// The chat panel and what the city links to on it come from scene data, as in the
// game, so a city loaded again reaches the panel kept from the first one.
const char* kChatScene = R"({"objects": [
  {"name": "ChatSystem", "components": [{"type": "ChatGui",
     "KullaniciAdiText": "/ChatSystem/ChatCanvas/ChatPanel/User",
     "BaglantiDurumLabel": "/ChatSystem/ChatCanvas/ChatPanel/Connecting",
     "ChatPanel": "/ChatSystem/ChatCanvas/ChatPanel",
     "MesajYazmaInputu": "/ChatSystem/ChatCanvas/ChatPanel/Input",
     "YazilanYazilarinTexti": "/ChatSystem/ChatCanvas/ChatPanel/Lines",
     "messageText": "/ChatSystem/ChatCanvas/Latest",
     "chatButton2": "/ChatSystem/ChatCanvas/ChatButton2"}],
   "children": [{"name": "ChatCanvas", "children": [
     {"name": "ChatButton", "components": [{"type": "Button"}]},
     {"name": "ChatButton2", "components": [{"type": "Button"}]},
     {"name": "Latest", "components": [{"type": "Text"}]},
     {"name": "ChannelButton", "components": [{"type": "KanalSecim"}, {"type": "Button"}]},
     {"name": "ChatPanel", "active": false, "children": [
       {"name": "User", "components": [{"type": "Text"}]},
       {"name": "Connecting", "active": false},
       {"name": "Input", "components": [{"type": "InputField"}]},
       {"name": "Lines", "components": [{"type": "Text"}]}]}]}]},
  {"name": "ChatLinks", "components": [{"type": "required",
     "chat": "/ChatSystem/ChatCanvas/ChatButton", "chat2": "/ChatSystem/ChatCanvas/ChatButton2"}]}
]})";

// The list button and panel belong to the HUD tree, outside the scene text, so they are linked
// after loading. A load error ends this function before any root is handed over, and the city is
// then built without a chat.
void ChatSystem(Engine& e, std::vector<Tree>& roots, Button* listButton, GameObject* listPanel) {
  SceneFileResult chat = LoadSceneText(e, kChatScene, "chat");
  ASSERT_TRUE(chat.error.empty()) << chat.error;
  // Index 0 is the ChatSystem object because the scene text lists it first.
  auto* gui = chat.roots[0]->GetComponent<ChatGui>();
  gui->playerList = listButton;
  gui->playerListPanel = listPanel;
  for (auto& r : chat.roots) roots.push_back(std::move(r));
}

// The two indicator buttons carry their image on a Blink child, which starts in the resting
// colour; the hazard button carries it on itself.
GameObject* LightButton(GameObject* controls, const char* name, bool imageOnChild) {
  GameObject* b = Child(controls, name);
  b->AddComponent<Button>();
  b->AddComponent<PressingButton>();
  Child(b, "Label");
  if (imageOnChild)
    ChildWith<Image>(b, "Blink")->color = Emission::IndicatorImageAtRest();
  else
    b->AddComponent<Image>();
  return b;
}

// Serves both the day and the night city. The HUD is built before the chat because the chat needs
// its list button and panel.
std::vector<Tree> City(Engine& e) {
  std::vector<Tree> roots;
  auto lobby = Obj(e, "Lobby");
  lobby->set_tag("ServerManager");
  // Unlike the manager in the menu, this one gets no panels, inputs or texts.
  lobby->AddComponent<ServerManager>();
  roots.push_back(std::move(lobby));

  auto spawner = Obj(e, "Spawner");
  spawner->AddComponent<OnlineCarSpawner>();
  roots.push_back(std::move(spawner));

  auto hudRoot = Obj(e, "HUD");
  auto* hud = hudRoot->AddComponent<MultiplayerController>();
  hud->playerList = Child(hudRoot.get(), "PlayerList", false);
  hud->header = ChildWith<Text>(hud->playerList, "Header");
  hud->playerName = ChildWith<Text>(hud->playerList, "Names");
  hud->userImage = Child(hud->playerList, "Slots");
  for (int i = 0; i < MultiplayerController::kSlots; ++i) Child(hud->userImage, "Slot" + std::to_string(i));
  hud->trafficSystem = Child(hudRoot.get(), "Traffic");
  auto* listButton = ChildWith<Button>(hudRoot.get(), "PlayerListButton");
  listButton->onClick.AddListener([hud] { hud->OnClickedButton(); });

  ChildWith<NamePickGui>(hudRoot.get(), "NamePick");
  roots.push_back(std::move(hudRoot));
  // The HUD root has already been moved into the roots here; the button and panel pointers still
  // hold because the objects did not move.
  ChatSystem(e, roots, listButton, hud->playerList);

  auto controls = Obj(e, HornMp::kControlsName);
  controls->AddComponent<FakeMobileButtons>();
  LightButton(controls.get(), "Left Indicator Button", true);
  LightButton(controls.get(), "Right Indicator Button", true);
  LightButton(controls.get(), "Hazard Lights", false);
  ChildWith<PressHoldButton>(controls.get(), "Brake");
  roots.push_back(std::move(controls));

  auto sounds = Obj(e, "Sounds");
  ChildWith<AudioSource>(sounds.get(), "Signal1");
  roots.push_back(std::move(sounds));
  return roots;
}

// The Player tag is what CarCopies searches for and what MyCar passes on, so a car without it
// would be missed by CarCopies.
Tree Car(Engine& e, const std::string& name) {
  auto car = Obj(e, name);
  car->set_tag("Player");
  auto* controller = car->AddComponent<VehicleController>();
  car->AddComponent<VehicleNetworkSync>();
  auto* em = car->AddComponent<Emission>();
  em->carController = controller;
  // Lamps ask for materials by car name plus suffix: for Civic, all four indicators request
  // CivicIndicator and both rear lamps CivicRear.
  auto lamp = [&](const char* lampName, const char* material) {
    auto* r = ChildWith<Renderer>(car.get(), lampName);
    r->set_material(e.GetOrCreateMaterial(name + material));
    return r;
  };
  em->leftSignal = lamp("LeftSignal", "Indicator");
  em->leftSignal2 = lamp("LeftSignal2", "Indicator");
  em->rightSignal = lamp("RightSignal", "Indicator");
  em->rightSignal2 = lamp("RightSignal2", "Indicator");
  em->rearLight = lamp("RearLight", "Rear");
  em->rearLight2 = lamp("RearLight2", "Rear");
  em->intensity = 2;
  auto* horn = car->AddComponent<HornMp>();
  horn->horn = Child(car.get(), "Horn");
  horn->horn->AddComponent<AudioSource>()->clipLength = 2;
  return car;
}

Tree RoomLine(Engine& e) {
  auto line = Obj(e, "RoomLine");
  auto* entry = line->AddComponent<RoomListEntry>();
  entry->roomNameText = ChildWith<Text>(line.get(), "Name");
  entry->countText = ChildWith<Text>(line.get(), "Count");
  entry->lockedImage = Child(line.get(), "Lock");
  entry->textDay = Child(line.get(), "Day");
  entry->textNight = Child(line.get(), "Night");
  // The button sits on the line's root object, where PressRoomLine looks for it.
  entry->Button = line->AddComponent<Button>();
  return line;
}

}  // namespace

// Prepares everything a scene needs but loads none; NewClient does that afterwards. The stores
// become engine services before the session is installed, and the engine gets plain pointers to
// stores this client owns.
GameClient::GameClient(const std::string& name, uint16_t port, unsigned seed) {
  // The random number and the process id keep profiles apart when clients share a name or test
  // runs overlap.
  dir = std::filesystem::temp_directory_path() /
        ("trelvona-mp-" + name + "-" + std::to_string(std::random_device{}()) + "-" + std::to_string(::getpid()));
  auto opened = ProfileStores::Open(dir);
  EXPECT_TRUE(opened.stores) << opened.error.value_or("");
  stores = std::move(opened.stores);
  engine.SetService<SecureStore>(&stores->secure());
  engine.SetService<PlainStore>(&stores->plain());
  session = &OnlineSession::Install(
      engine,
      [port] {
        AppSettings s;
        s.port = port;
        s.appVersion = "test";
        return std::optional<AppSettings>(s);
      },
      seed);
  engine.SetBuildList({{0, "MainMenu", {}, ""}, {1, "City2", {}, ""}, {2, "Night", {}, ""}});
  engine.SetSceneBuilder([](Engine& e, const BuildEntry& entry, std::vector<Tree>& roots, std::string&) {
    // Every index but 0 gets the same city, so only the scene index tells day from night.
    if (entry.index == 0)
      roots = Menu(e);
    else
      roots = City(e);
    return true;
  });
  // The name is captured by copy because the loop variable is gone by the time a template is
  // instantiated.
  for (const char* car : {kTestCar, "Civic"})
    engine.RegisterTemplate(car, [car](Engine& e, std::string&) { return Car(e, car); });
  engine.RegisterTemplate("RoomListLine", [](Engine& e, std::string&) { return RoomLine(e); });
  // Written before the first scene loads, so the menu already finds a car and a nick.
  secure().SetString("SelectedCar", kTestCar);
  secure().SetString("PlayerName", name);
}

// Both connections close while the engine and the stores still exist, as members are destroyed
// only after this body.
GameClient::~GameClient() {
  session->room().Disconnect();
  session->chat().Disconnect();
}

ServerManager* GameClient::lobby() const { return ServerManager::Instance(const_cast<Engine&>(engine)); }
MultiplayerController* GameClient::hud() const { return engine.FindObjectOfType<MultiplayerController>(); }
ChatGui* GameClient::chat() const { return ChatGui::Current(const_cast<Engine&>(engine)); }

// Gives the cars of other players as this client sees them. Tagged objects without a network view
// are skipped, and so is the client's own car.
std::vector<GameObject*> GameClient::CarCopies() const {
  std::vector<GameObject*> out;
  for (GameObject* o : engine.FindGameObjectsWithTag("Player"))
    if (NetworkView* v = NetworkView::Of(o); v && !v->isMine) out.push_back(o);
  return out;
}

// The room waits use this as their end condition, since the city can be loaded before the player's
// own car has appeared.
GameObject* GameClient::MyCar() const { return NetworkView::FindMine(const_cast<Engine&>(engine), "Player"); }

// All clients connect from one loopback address, so the per-address limits have to cover every
// client of a test together.
void OnlineFixture::SetUp() {
  ServerConfig c = EmbeddedServer::LoopbackConfig();
  c.tickRate = 30;
  c.peersPerAddress = 64;
  c.connectsPerSecondPerAddress = 200;
  server_ = std::make_unique<EmbeddedServer>(c);
  std::string error;
  ASSERT_TRUE(server_->Start(&error)) << error;
}

// Clients go first: their destructors disconnect, and the server should still be running then.
void OnlineFixture::TearDown() {
  clients_.clear();
  server_.reset();
}

// Seeds follow creation order, 1 for the first client and 2 for the second, so they repeat between
// runs. The returned reference survives later calls, because the vector holds pointers and growing
// it does not move the clients. A menu that fails to appear within five seconds is recorded as a
// failure, but the client is still returned.
GameClient& OnlineFixture::NewClient(const std::string& nick) {
  clients_.push_back(std::make_unique<GameClient>(nick, server_->port(), static_cast<unsigned>(clients_.size() + 1)));
  GameClient& c = *clients_.back();
  c.engine.LoadSceneAsync(0);
  EXPECT_TRUE(PumpUntil([&] { return c.SceneIndex() == 0 && c.lobby(); }, 5));
  return c;
}

// The limit is real time, while each pass advances the game by a sixtieth of a second; 60 passes
// make one game second however long they take. The condition is tested after the tick, so even one
// that already holds costs a frame.
bool OnlineFixture::PumpUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& c : clients_) c->engine.Tick(1.0f / 60);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// For effects due after a known number of frames, where there is no condition to wait for;
// anything that depends on the network belongs in PumpUntil.
void OnlineFixture::PumpFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    for (auto& c : clients_) c->engine.Tick(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The login also flips the map choice, which starts at night, so the client comes back with day
// selected.
GameClient& OnlineFixture::LobbyClient(const std::string& nick) {
  GameClient& c = NewClient(nick);
  c.lobby()->OnLoginButtonClicked();
  EXPECT_TRUE(PumpUntil([&] { return c.room().InLobby(); })) << nick;
  return c;
}

void OnlineFixture::CreateRoom(GameClient& c, const std::string& name, const std::string& password, bool night) {
  ServerManager* lobby = c.lobby();
  lobby->roomNameInput->set_text(name);
  lobby->passwordInput->set_text(password);
  // SelectMap toggles rather than sets, so it may run only when the choice differs. After one
  // login check is false: a night room needs one flip, a day room none.
  if (lobby->check != night) lobby->SelectMap();
  lobby->OnCreateRoomButtonClicked();
  int city = night ? 2 : 1;
  ASSERT_TRUE(PumpUntil([&] { return c.SceneIndex() == city && c.MyCar(); })) << name;
}

// Returns right after the last press without waiting for the join, so the caller has to pump until
// the outcome it expects. With an empty password the panel is left untouched.
void OnlineFixture::PressRoomLine(GameClient& c, const std::string& room, const std::string& password) {
  ASSERT_TRUE(PumpUntil([&] { return c.lobby()->roomListElements.count(room) > 0; })) << room;
  PumpFrames(1);  // the line starts and binds its click
  GameObject* line = c.lobby()->roomListElements[room];
  line->GetComponent<Button>()->Press();
  if (password.empty()) return;
  GameObject* panel = c.Find(std::string(RoomListEntry::kMenuName) + "/" + RoomListEntry::kPasswordPanelName);
  // A failure here leaves only this helper; the calling test carries on.
  ASSERT_TRUE(panel && panel->activeInHierarchy());
  panel->FindChild("Input")->GetComponent<InputField>()->set_text(password);
  panel->FindChild(RoomListEntry::kEnterButtonName)->GetComponent<Button>()->Press();
}

}  // namespace trelvona
