// What a player sees of the lit scenes, measured on the pictures of the real game under
// Xvfb: head lights that light the ground ahead at night, brake lights that flare, the
// garage's turntable going round, the mini-map's arrow turning with the car, and each
// level mode showing its own panels only. The pictures stay in the build folder's
// screenshots/.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/window/game_shot.h"
#include "tests/window/pixel_checks.h"

using namespace trelvona;

namespace {

constexpr const char* kFreeze = "timescale 0";

// Mean of r + g + b over the rectangle.
double MeanBrightness(const PngImage& img, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) sum += img.at(x, y)[0] + img.at(x, y)[1] + img.at(x, y)[2];
  return n ? sum / n : 0;
}

// Mean per-channel difference of two pictures over the rectangle.
double MeanDifference(const PngImage& a, const PngImage& b, const PixelRect& r) {
  double sum = 0;
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
  return n ? sum / (3.0 * n) : 0;
}

PixelRect RectOf(const Shot& s, const std::string& ref) {
  PixelRect r;
  EXPECT_TRUE(PrintedRect(s.log, ref, r)) << ref << " was not printed\n" << s.log;
  return r;
}

// Night free drive in the hatchback, a second after the start, with `lines` after that.
std::vector<std::string> NightDrive(std::vector<std::string> lines) {
  std::vector<std::string> exec = {"key set secure SelectedCar string Korvan",
                                   "key set secure GameMode string FreeDriveNight", "scene 2", "run 1"};
  exec.insert(exec.end(), lines.begin(), lines.end());
  exec.push_back(kFreeze);
  return exec;
}

// The bright red of a lit tail lamp.
bool LitTailLamp(const std::uint8_t* p) { return p[0] > 190 && p[1] < 90 && p[2] < 90; }

}  // namespace

TEST(WindowLookScreenshot, AtNightHeadLightsLightTheGroundAheadAndBrakesBrightenTheTailLamps) {
  Shot driving = GameShot::Run("night_driving", 3, NightDrive({"hold /DrivingControls/GasPedal 0.3", "run 0.3"}));
  Shot braking = GameShot::Run("night_braking", 3, NightDrive({"hold /DrivingControls/BrakePedal", "run 0.3"}));
  ASSERT_EQ(driving.status, 0) << driving.log;
  ASSERT_EQ(braking.status, 0) << braking.log;

  // The chase camera looks over the car: the head lights' pool shows on the ground just
  // left and right of its roof; the same band out to the left, across the street (between
  // the indicator buttons and the pool), has only the moon and the street lamps. (To the
  // right stands a building with lit windows.)
  const PngImage& img = driving.image;
  double ahead = (MeanBrightness(img, 500, 315, 535, 340) + MeanBrightness(img, 745, 315, 780, 340)) / 2;
  double beside = MeanBrightness(img, 290, 315, 400, 340);
  EXPECT_GT(ahead, beside * 1.5) << "ahead " << ahead << ", beside " << beside;

  // The tail lamps: a dim red while driving, a bright red flare while braking. Only the
  // band of the car's back that holds them: the street lamp beside the car lights its red
  // roof and boot lid as brightly.
  auto lamps = [](const Shot& s) { return CountPixels(s.image, 440, 447, 840, 470, LitTailLamp); };
  int dim = lamps(driving), lit = lamps(braking);
  EXPECT_GT(lit, 300);
  EXPECT_GT(lit, dim * 3 + 100) << "driving " << dim << ", braking " << lit;
}

TEST(WindowLookScreenshot, AtNightTheStreetLampsLightPoolsOnTheRoad) {
  // From 28 m above a street of the night city that runs across the picture: a pair of
  // lamps stands either side of it at x -259 (left of the middle of the picture), the next
  // pair 30 m on at x -229 (the right edge). The car is parked far away, so its head
  // lights reach none of this.
  Shot s =
      GameShot::Run("night_lamp_pools", 3,
                    {"key set secure GameMode string FreeDriveNight", "scene 2", "run 1",
                     "place /Cars/Passat /TrafficLanes/Row_1_0_F0_0", "set /CarCamera:VehicleCamera.enabled false",
                     "set /CarCamera.position -251.5 28 -120", "set /CarCamera.rotation 90 0 0", "run 0.2", kFreeze});
  ASSERT_EQ(s.status, 0) << s.log;
  // The carriageway between the two kerbs, under the lamps and midway to the next pair
  // (the lane lines and the dashes are left out).
  auto road = [&](int x0, int x1) {
    return (MeanBrightness(s.image, x0, 220, x1, 270) + MeanBrightness(s.image, x0, 295, x1, 345)) / 2;
  };
  double under = road(400, 450), midway = road(760, 810);
  EXPECT_GT(under, midway * 3) << "under a lamp " << under << ", midway " << midway;
}

// The yellow of a blinking indicator at its brightest (a dark lens is a dull amber).
bool LitIndicator(const std::uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[2] < 90; }

TEST(WindowLookScreenshot, HazardLightsBlinkOnBothRearCornersOfTheCar) {
  // A blink step takes 0.4 s: 1.2 s after the press the lamps are at their brightest,
  // 1.6 s after it dark again.
  auto hazards = [](const std::string& name, const char* wait) {
    return GameShot::Run(name, 3,
                         {"key set secure GameMode string FreeDrive", "scene 1", "run 1",
                          "press \"/DrivingControls/Hazard Lights\"", wait, kFreeze});
  };
  Shot on = hazards("hazards_on", "run 1.2"), off = hazards("hazards_off", "run 1.6");
  ASSERT_EQ(on.status, 0) << on.log;
  ASSERT_EQ(off.status, 0) << off.log;
  // The chase camera sees the car's back: each half of it holds one rear indicator.
  for (auto [x0, x1] : {std::make_pair(400, 640), std::make_pair(640, 880)}) {
    auto lit = [&](const Shot& s) { return CountPixels(s.image, x0, 380, x1, 560, LitIndicator); };
    EXPECT_GT(lit(on), 100) << "from x " << x0;
    EXPECT_LT(lit(off) * 10, lit(on)) << "from x " << x0 << ": dark " << lit(off) << ", lit " << lit(on);
  }
}

TEST(WindowLookScreenshot, TheGarageTurntableTurnsTheCarBetweenTwoMoments) {
  auto garage = [](const std::string& name, const char* wait) {
    return GameShot::Run(name, 3,
                         {"press /MenuCanvas/MainMenuPanel/GarageButton", wait, "expect @Turntable.speed > 0"});
  };
  Shot early = garage("garage_turn_early", "run 0.5"), later = garage("garage_turn_later", "run 4");
  ASSERT_EQ(early.status, 0) << early.log;
  ASSERT_EQ(later.status, 0) << later.log;
  // The car on the disc in the middle has changed; the backdrop high up has not.
  EXPECT_GT(MeanDifference(early.image, later.image, {440, 330, 840, 510}), 8);
  EXPECT_LT(MeanDifference(early.image, later.image, {0, 150, 300, 250}), 2);
}

TEST(WindowLookScreenshot, TheMiniMapArrowTurnsWithTheCar) {
  const std::string map = "/ChallengesCanvas/Minimap/FullScreenButton";
  auto drive = [&](const std::string& name, std::vector<std::string> steer) {
    std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/FreeDriveMenuButton",
                                     "run 0.3",
                                     "press /FreeDriveMenu/FreeDriveButton",
                                     "run 8",
                                     "expect $scene.buildIndex == 1",
                                     "hold /DrivingControls/GasPedal 0.6"};
    exec.insert(exec.end(), steer.begin(), steer.end());
    exec.push_back("run 4");
    exec.push_back(kFreeze);
    exec.push_back("print " + map + ".screenRect");
    return GameShot::Run(name, 3, exec);
  };
  Shot straight = drive("minimap_straight", {}),
       turned = drive("minimap_turned", {"hold /DrivingControls/RightButton"});
  ASSERT_EQ(straight.status, 0) << straight.log;
  ASSERT_EQ(turned.status, 0) << turned.log;
  PixelRect r = RectOf(straight, map);
  ASSERT_GT(r.width(), 100);

  // The arrow's pixels: its tip is ahead of the marker, its wide tail behind, so the way
  // from their centre to the map's centre is the way the car faces.
  auto heading = [&](const Shot& s) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const std::uint8_t* p = s.image.at(x, y);
        if (p[0] > 100 && p[0] < 210 && p[1] > 200 && p[2] < 80) sx += x, sy += y, ++n;  // not the boxes' yellow
      }
    EXPECT_GT(n, 40) << s.log;
    double cx = (r.x0 + r.x1) / 2.0, cy = (r.y0 + r.y1) / 2.0;
    return std::atan2(cy - sy / std::max(1, n), sx / std::max(1, n) - cx);  // screen up is +y here
  };
  double a = heading(straight), b = heading(turned);
  double turn = std::fabs(std::remainder(a - b, 2 * M_PI)) * 180 / M_PI;
  EXPECT_GT(turn, 30) << "the arrow turned " << turn << " degrees";
}

TEST(WindowLookScreenshot, EachLevelModeShowsOnlyItsOwnPanels) {
  const std::string counter = "/ChallengesCanvas/ParkingCounter";
  Shot parking = GameShot::Run("mode_parking", 3,
                               {"key set secure GameMode string Parking", "key set secure ParkingLevelID int 0",
                                "scene 1", "run 0.5", kFreeze, "print " + counter + ".screenRect"});
  Shot drift = GameShot::Run("mode_drift", 3,
                             {"key set secure GameMode string Drift", "key set secure DriftLevelID int 0", "scene 1",
                              "run 0.5", "expect /ChallengesCanvas/ParkingCounter.activeSelf == false",
                              "expect /DriftCanvas/InGame.activeSelf == true", kFreeze});
  ASSERT_EQ(parking.status, 0) << parking.log;
  ASSERT_EQ(drift.status, 0) << drift.log;
  // Where the parking level writes its counter in white, the drift level shows the sky.
  PixelRect r = RectOf(parking, counter);
  ASSERT_GT(r.width() * r.height(), 500);
  EXPECT_GT(WhitePixels(parking.image, r.x0, r.y0, r.x1, r.y1), 50);
  EXPECT_EQ(WhitePixels(drift.image, r.x0, r.y0, r.x1, r.y1), 0);
}

TEST(WindowLookScreenshot, TheDayCityFromTheCarCameraIsMoreThanSkyAndGrass) {
  Shot s = GameShot::Run("day_city_view", 3,
                         {"key set secure GameMode string FreeDrive", "scene 1", "run 1",
                          "place /Cars/Passat /TrafficLanes/Column_2_1_F1_2", "run 1",
                          "expect /CarCamera:VehicleCamera.target == /Cars/Passat", kFreeze});
  ASSERT_EQ(s.status, 0) << s.log;
  // Below the horizon, left and right of the car: what is neither the sky's blue nor the
  // grass's green is the city (roads, kerbs, buildings, lamps).
  auto sky = [](const std::uint8_t* p) { return p[2] > p[0] + 30 && p[2] >= p[1]; };
  auto grass = [](const std::uint8_t* p) { return p[1] > p[0] + 12 && p[1] > p[2] + 12; };
  int city = 0, area = 0;
  for (auto [x0, x1] : {std::make_pair(0, 460), std::make_pair(820, 1280)})
    for (int y = 280; y < 540; ++y)
      for (int x = x0; x < x1; ++x, ++area) {
        const std::uint8_t* p = s.image.at(x, y);
        if (!sky(p) && !grass(p)) ++city;
      }
  EXPECT_GT(city, area / 4) << city << " of " << area;
  // Above the horizon, between the corner widgets: the street's buildings rise into the
  // sky on both sides (a blue facade is darker than the sky).
  auto open = [&](const std::uint8_t* p) { return sky(p) && p[2] > 180; };
  for (auto [x0, x1] : {std::make_pair(200, 560), std::make_pair(700, 1060)}) {
    int rising = 0;
    for (int y = 95; y < 250; ++y)
      for (int x = x0; x < x1; ++x)
        if (!open(s.image.at(x, y))) ++rising;
    EXPECT_GT(rising, (x1 - x0) * 155 / 4) << "from x " << x0;
  }
}
