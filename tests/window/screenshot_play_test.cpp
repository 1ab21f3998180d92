// Screenshots of the game while it is played: the car driven up to a parked car with the
// parking sensors lit, a drift being scored, the night city's traffic, and two players
// meeting in an online room. Widgets are looked up where the game says it drew them
// (`print REF.screenRect`), so a new layout moves the checks with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/window/xvfb_server.h"
#include "tests/window/game_shot.h"
#include "tests/window/pixel_checks.h"

using namespace trelvona;

namespace {

// The exec lines that print where each widget was drawn, for PrintedRect to read back.
void PrintRects(std::vector<std::string>& exec, const std::vector<std::string>& refs) {
  for (auto& r : refs) exec.push_back("print " + r + ".screenRect");
}

// Game time stands still for the frames drawn after the exec lines, however long a
// software-rendered frame takes: the picture shows the state the lines checked.
constexpr const char* kFreeze = "timescale 0";

PixelRect RectOf(const Shot& s, const std::string& ref) {
  PixelRect r;
  EXPECT_TRUE(PrintedRect(s.log, ref, r)) << ref << " was not printed\n" << s.log;
  return r;
}

int Area(const PixelRect& r) { return r.width() * r.height(); }

// The room service address a hosting run printed ("net host 127.0.0.1:PORT"), once the
// run has also printed `ready`; "" when that did not come within `seconds`.
std::string HostAddress(const GameShot& host, const std::string& ready, double seconds) {
  const std::string line = "net host ", prefix = line + "127.0.0.1:";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string out = host.Output();
    size_t at = out.find(prefix);
    size_t end = at == std::string::npos ? at : out.find('\n', at);
    if (end != std::string::npos && out.find(ready) != std::string::npos)
      return out.substr(at + line.size(), end - at - line.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

}  // namespace

TEST(WindowPlayScreenshot, ParkingSensorsLightTheBandOfTheParkedCarAhead) {
  // Creeping up behind the parked car left of the first slot and stopping short of it:
  // the front-centre ray ends in the yellow band, and nothing is behind the car.
  const std::string ui = "/ChallengesCanvas/ParkingSensorUI/";
  std::vector<std::string> exec = {"key set secure SelectedCar string Korvan",
                                   "key set secure GameMode string Parking",
                                   "key set secure ParkingLevelID int 0",
                                   "scene 1",
                                   "run 0.5",
                                   "hold /DrivingControls/GasPedal 0.5",
                                   "run 2.05",
                                   "release /DrivingControls/GasPedal",
                                   "hold /DrivingControls/BrakePedal",
                                   "run 1.5",
                                   "expect @CrashSystem.crashCount == 0",
                                   "expect @ParkingSensor.yellow == true",
                                   "expect /ChallengesCanvas/ParkingSensorUI.activeSelf == true",
                                   kFreeze};
  const std::vector<std::string> unlit = {"frontCenterGreen", "frontCenterRed", "rearCenterGreen", "rearCenterYellow",
                                          "rearCenterRed"};
  std::vector<std::string> refs = {ui + "frontCenterYellow"};
  for (auto& n : unlit) refs.push_back(ui + n);
  PrintRects(exec, refs);
  Shot s = GameShot::Run("parking_sensors", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;

  PixelRect yellow = RectOf(s, ui + "frontCenterYellow");
  ASSERT_GT(Area(yellow), 100) << "the lit segment is too small to see";
  EXPECT_GT(CountPixels(s.image, yellow, Colour(255, 255, 0)), Area(yellow) * 9 / 10);
  // The other bands of the same sensor and the rear sensors stay in the unlit grey, and
  // no segment sits on top of another.
  for (auto& n : unlit) {
    PixelRect r = RectOf(s, ui + n);
    EXPECT_GT(CountPixels(s.image, r, Colour(200, 200, 200)), Area(r) * 9 / 10) << n;
    EXPECT_EQ(CountPixels(s.image, r, Colour(255, 255, 0)), 0) << n;
    bool apart = r.x1 <= yellow.x0 || r.x0 >= yellow.x1 || r.y1 <= yellow.y0 || r.y0 >= yellow.y1;
    EXPECT_TRUE(apart) << n << " overlaps the lit segment";
  }
}

TEST(WindowPlayScreenshot, DriftShowsTheBankedScoreAndTheBackdropOfTheDriftInProgress) {
  // One handbrake slide banked, then the picture taken in the middle of a second one.
  std::vector<std::string> exec = {"key set secure SelectedCar string Korvan",
                                   "key set secure GameMode string Drift",
                                   "key set secure DriftLevelID int 0",
                                   "scene 1",
                                   "run 0.5",
                                   "hold /DrivingControls/GasPedal",
                                   "run 2.5",
                                   "hold /DrivingControls/RightButton",
                                   "hold /DrivingControls/HandbrakeButton",
                                   "run 0.8",
                                   "release /DrivingControls/HandbrakeButton",
                                   "release /DrivingControls/RightButton",
                                   "run 2.5",
                                   "expect @DriftSystem.totalDriftPoint > 20",
                                   "expect /DriftCanvas/InGame/Score:Text.text != \"SCORE: 0/500\"",
                                   "hold /DrivingControls/LeftButton",
                                   "hold /DrivingControls/HandbrakeButton",
                                   "run 0.7",
                                   "expect /Cars/Korvan:VehicleController.drifting == true",
                                   "expect /DriftCanvas/BgImages/Coefficient:Text.text == x1",
                                   "expect /DriftCanvas/BgImages.activeSelf == true",
                                   kFreeze};
  PrintRects(exec, {"/DriftCanvas/InGame/Score", "/DriftCanvas/BgImages"});
  Shot s = GameShot::Run("drift_score", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;

  // The score's white text over the sky: a good share of white in its box, and the rest
  // the sky behind it rather than another widget.
  PixelRect score = RectOf(s, "/DriftCanvas/InGame/Score");
  ASSERT_GT(Area(score), 1000);
  int white = WhitePixels(s.image, score.x0, score.y0, score.x1, score.y1);
  EXPECT_GT(white, 300);
  EXPECT_LT(white, Area(score) / 2);
  int sky = CountPixels(s.image, score, [](const std::uint8_t* p) { return p[2] > p[0] + 40; });
  EXPECT_GT(sky + white, Area(score) * 8 / 10);
  // The half-transparent black backdrop darkens the sky behind the drift texts: along
  // its top, each row is at most two thirds as bright as the sky beside it.
  PixelRect backdrop = RectOf(s, "/DriftCanvas/BgImages");
  ASSERT_GT(Area(backdrop), 1000);
  ASSERT_GE(backdrop.x0, 10);
  ASSERT_LE(backdrop.x1, s.image.width - 10);
  auto brightness = [](const std::uint8_t* p) { return p[0] + p[1] + p[2]; };
  int darkened = 0, band = 0;
  for (int y = backdrop.y0 + 3; y < backdrop.y0 + 15; ++y) {
    int beside = std::max(brightness(s.image.at(backdrop.x0 - 8, y)), brightness(s.image.at(backdrop.x1 + 8, y)));
    for (int x = backdrop.x0 + 3; x < backdrop.x1 - 3; ++x, ++band)
      if (brightness(s.image.at(x, y)) * 3 <= beside * 2) ++darkened;
  }
  EXPECT_GT(darkened, band * 9 / 10);
  // On it, the tier and the points of the drift in progress in white.
  EXPECT_GT(WhitePixels(s.image, backdrop.x0, backdrop.y0, backdrop.x1, backdrop.y1), 300);
}

TEST(WindowPlayScreenshot, NightTrafficCarWaitsOnTheLaneAheadUnderTheNightSky) {
  // Night free drive with the traffic on: the player's red car at the start of a lane and
  // one traffic car held still at the lane's next point, 17 m ahead.
  const std::string lane = "/TrafficLanes/Column_0_1_F1_";
  Shot s = GameShot::Run(
      "night_traffic", 3,
      {"key set secure SelectedCar string Korvan", "key set plain TrafficSystem int 1",
       "key set secure GameMode string FreeDriveNight", "scene 2", "run 2",
       "expect @AITrafficController.carsOnRoad > 0", "place /Cars/Korvan " + lane + "1",
       "place @TrafficCar " + lane + "2", "set @TrafficCar.speed 0", "set @TrafficCar.acceleration 0",
       "set @TrafficCar.turnRate 0", "run 1", "expect /CarCamera:VehicleCamera.target == /Cars/Korvan", kFreeze});
  ASSERT_EQ(s.status, 0) << s.log;
  // The traffic car's blue (far bluer than the sky's) ahead of the player's car, in the
  // middle of the picture; nowhere else near it.
  auto trafficBlue = [](const std::uint8_t* p) { return p[2] > 3 * p[0] + 10 && p[2] > 90; };
  EXPECT_GT(CountPixels(s.image, 500, 150, 780, 450, trafficBlue), 300);
  EXPECT_EQ(CountPixels(s.image, 0, 150, 400, 450, trafficBlue), 0);
  // The player's car below it: its red back, lit by the night light.
  EXPECT_GT(CountPixels(s.image, 500, 300, 780, 560, [](const std::uint8_t* p) { return p[0] > 2 * p[1] + 40; }), 5000);
  // The sky above the horizon: a dark navy (the day's is about 60 120 200) over most of
  // the band (the city's lamps and buildings rise into the rest), and no part of the
  // traffic car up in it.
  const std::uint8_t* sky = s.image.at(640, 190);
  EXPECT_LT(sky[0] + sky[1] + sky[2], 180);
  EXPECT_GT(sky[2], sky[0] + 30);
  auto navy = [](const std::uint8_t* p) { return p[0] + p[1] + p[2] < 180 && p[2] > p[0] + 20; };
  EXPECT_GT(CountPixels(s.image, 400, 150, 980, 240, navy), 580 * 90 / 2);
  EXPECT_EQ(CountPixels(s.image, 400, 150, 980, 240, trafficBlue), 0);
}

TEST(WindowPlayScreenshot, OnlineRoomShowsTheOtherPlayersCarInItsPublishedPaint) {
  // Two games, each in its own window on its own display: the host paints its car yellow,
  // opens a day room and parks on a lane; the guest joins in a red car and stops 17 m
  // behind it. The guest's picture shows the host's car copy in the host's paint.
  const std::string lane = "/TrafficLanes/Column_0_1_F1_";
  XvfbServer hostDisplay, guestDisplay;
  std::string error;
  ASSERT_TRUE(hostDisplay.Start(1280, 720, error)) << error;
  ASSERT_TRUE(guestDisplay.Start(1280, 720, error)) << error;
  GameShot host("online_host", 3,
                {"net host", "key set secure PlayerName string Hosta", "key set secure SelectedCar string Passat",
                 // The first visit of the menu seeds the car's default paint; the second wears this one.
                 "scene 0", "key set secure PassatColorSelected string Yellow", "scene 0",
                 "press /MenuCanvas/MainMenuPanel/OnlineButton", "run 3",
                 "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
                 "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" Meet",
                 "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\"", "run 6", "expect $scene.buildIndex == 1",
                 "place /Passat " + lane + "2", "print /Passat.position",
                 // Online while the guest comes in and looks.
                 "run 28"});
  ASSERT_TRUE(host.Start(hostDisplay.display(), error)) << error;
  // The guest starts once the host's car stands in the room.
  std::string address = HostAddress(host, "> print /Passat.position\n", 60);
  ASSERT_FALSE(address.empty()) << "the host printed no address\n" << host.Output();
  GameShot guest("online_guest", 3,
                 {"net join " + address, "key set secure PlayerName string Guest",
                  "key set secure SelectedCar string Korvan", "scene 0", "press /MenuCanvas/MainMenuPanel/OnlineButton",
                  "run 8", "expect \"/Multiplayer Menu/LoginPanel.activeSelf\" == true",
                  "press \"/Multiplayer Menu/LoginPanel/RoomListButton\"", "run 1",
                  "expect \"/Multiplayer Menu/RoomListPanel/Content/[0]:RoomListEntry.RoomName\" == Meet",
                  "press \"/Multiplayer Menu/RoomListPanel/Content/[0]\"", "run 6", "expect $scene.buildIndex == 1",
                  "run 2", "expect /Passat:NetworkView.isMine == false", "place /Korvan " + lane + "1", "run 2",
                  "expect /CarCamera:VehicleCamera.target == /Korvan", kFreeze});
  ASSERT_TRUE(guest.Start(guestDisplay.display(), error)) << error;
  Shot seen = guest.Finish(90);
  Shot hosting = host.Finish(60);
  ASSERT_EQ(seen.status, 0) << seen.log;
  ASSERT_EQ(hosting.status, 0) << hosting.log;

  // The host's yellow (242 192 20, lit and shaded) ahead of the guest's car, in the
  // middle of the picture, and nowhere at the side above the road (whose yellow centre
  // line runs lower) and above the light buttons (whose indicator strips are orange).
  auto paint = [](const std::uint8_t* p) { return p[0] > 80 && p[1] * 10 > p[0] * 6 && p[2] * 3 < p[1]; };
  EXPECT_GT(CountPixels(seen.image, 500, 150, 780, 450, paint), 300);
  EXPECT_EQ(CountPixels(seen.image, 0, 150, 400, 300, paint), 0);
  // The guest's own red car below it.
  EXPECT_GT(CountPixels(seen.image, 500, 300, 780, 560, [](const std::uint8_t* p) { return p[0] > 2 * p[1] + 40; }),
            5000);
}

TEST(WindowPlayScreenshot, RoomChatStacksItsLinesAboveTheFieldAndSendButton) {
  // Hosting a room alone: the chat opened with a click on its button, two lines sent with
  // clicks on the send button, the second long enough to wrap.
  const std::string chat = "/ChatSystem/ChatCanvas/", panel = chat + "ChatPanel/";
  std::vector<std::string> exec = {
      "net host",
      "key set secure PlayerName string Hosta",
      "scene 0",
      "key set secure SelectedCar string Passat",
      "press /MenuCanvas/MainMenuPanel/OnlineButton",
      "run 3",
      "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
      "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" Meet",
      "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\"",
      "run 7",
      "expect $scene.buildIndex == 1",
      "click " + chat + "ChatButton",
      "expect " + chat + "ChatPanel.activeSelf == true",
      "type " + panel + "Input hello",
      "click " + panel + "SendButton",
      "run 0.5",
      "type " + panel +
          "Input \"a second line, long enough to run over the width of the chat panel and wrap onto the next\"",
      "click " + panel + "SendButton",
      "run 1",
      "expect " + chat + "Latest:Text.text contains \"a second line\"",
      kFreeze};
  PrintRects(exec, {panel + "History", panel + "Input", panel + "SendButton", chat + "ChatButton"});
  Shot s = GameShot::Run("room_chat", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;

  PixelRect history = RectOf(s, panel + "History"), field = RectOf(s, panel + "Input"),
            send = RectOf(s, panel + "SendButton");
  ASSERT_GT(Area(history), 20000) << "the history is too small to read";
  EXPECT_LE(history.y1, field.y0) << "the lines run into the field";
  // White text rows in the history: at least four bands (joined, hello, two of the long
  // line) one under another, none of them on top of another.
  int bands = 0;
  bool inBand = false;
  for (int y = history.y0; y < history.y1; ++y) {
    bool text = WhitePixels(s.image, history.x0, y, history.x1, y + 1) > 3;
    if (text && !inBand) ++bands;
    inBand = text;
  }
  EXPECT_GE(bands, 4);
  // The field is the white box it is, with nothing typed left in it, and the send button green.
  EXPECT_GT(WhitePixels(s.image, field.x0, field.y0, field.x1, field.y1), Area(field) * 6 / 10);
  EXPECT_GT(CountPixels(s.image, send, Colour(46, 125, 50, 20)), Area(send) / 2);
}
