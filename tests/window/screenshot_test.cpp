// The window build under a private Xvfb with Mesa's software OpenGL: the game runs a few
// frames and writes a screenshot, which must show the scene's known widgets and colours
// where the scene data puts them. The pictures stay in the build folder's screenshots/.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/store/profile_stores.h"
#include "platform/store/store_database.h"
#include "tests/window/game_shot.h"
#include "tests/window/pixel_checks.h"

using namespace trelvona;

namespace {

Shot RunGame(const std::string& name, int frames, const std::vector<std::string>& exec) {
  return GameShot::Run(name, frames, exec);
}

}  // namespace

TEST(WindowScreenshot, MenuShowsTheMainPanelButtons) {
  Shot s = RunGame("menu", 3, {});
  ASSERT_EQ(s.status, 0) << s.log;
  ASSERT_EQ(s.image.width, 1280);
  ASSERT_EQ(s.image.height, 720);
  EXPECT_GE(DistinctColours(s.image), 5u);
  // The menu's shared background, away from every widget.
  EXPECT_TRUE(Near(s.image, 40, 680, 0x1E, 0x2A, 0x3A));
  // Daily rewards and free rewards (amber) and the watch-ad button (blue): 420 × 110 at
  // canvas (-600, -250), (-150, -250) and (300, -250), sampled inside their corners.
  EXPECT_TRUE(Near(s.image, 110, 500, 0xF2, 0xA9, 0x00));
  EXPECT_TRUE(Near(s.image, 410, 500, 0xF2, 0xA9, 0x00));
  EXPECT_TRUE(Near(s.image, 710, 500, 0x30, 0x50, 0xA0, 12));
  // Between the buttons the background shows again.
  EXPECT_TRUE(Near(s.image, 390, 526, 0x1E, 0x2A, 0x3A));
  // The dark label inside the daily-rewards button, the white one inside the watch-ad button.
  int dark = 0;
  for (int x = 110; x < 370; ++x)
    if (s.image.at(x, 526)[0] < 80) ++dark;
  EXPECT_GT(dark, 10);
  EXPECT_GT(WhitePixels(s.image, 710, 505, 970, 550), 50);
  // Nothing white in the empty band below the buttons.
  EXPECT_EQ(WhitePixels(s.image, 0, 600, 1280, 720), 0);
}

TEST(WindowScreenshot, DayCityDrawsSkyGroundAndMenuButton) {
  Shot s = RunGame("day_city", 3, {"call @SceneLoader ChangeScene 1", "run 6", "expect $scene.buildIndex == 1"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 4u);
  // Sky above the horizon: the car camera, drawn over the fixed one, clears to blue.
  const std::uint8_t* sky = s.image.at(1000, 200);
  EXPECT_GT(sky[2], sky[0] + 40);
  // Ground: the square's warm paving under the car at the city's centre, clearly not sky.
  const std::uint8_t* g = s.image.at(400, 520);
  EXPECT_GT(g[0], g[2] + 20);
  EXPECT_LT(g[2], 0xC0);
  // The menu button in the top-left corner (canvas 30..290 × 950..1050).
  EXPECT_TRUE(Near(s.image, 30, 28, 0x20, 0x20, 0x20));
}

TEST(WindowScreenshot, GarageShowsTheCarInItsNewPaintAndTheGarageButtons) {
  // The garage screen, opened from the main menu: the selected car is painted yellow and
  // bought.
  Shot s =
      RunGame("garage_painted", 3,
              {"press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.3", "key set secure Money int 100000",
               "press /GarageCanvas/CustomizationButtons/ColorButton",
               "call @ColorCustomization ColorsObject /GarageCanvas/Customization/ColorPanel/ScrollView/Lists/Normal",
               "press /GarageCanvas/Customization/ColorPanel/Tabs/NormalTab",
               "press /GarageCanvas/Customization/ColorPanel/ScrollView/Lists/Normal/Yellow",
               "press /GarageCanvas/Customization/ColorPanel/BuyButton", "press /GarageCanvas/BackButton",
               "expect key secure PassatColorSelected == Yellow", "expect key secure Money == 99500"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 8u);
  // The car on the showroom's turntable in the middle of the screen, in the paint's yellow
  // (242 192 20) lit and shaded, whichever way the turntable has turned it.
  auto yellow = [](const std::uint8_t* p) { return p[0] > 120 && p[1] * 10 > p[0] * 6 && p[2] * 3 < p[1]; };
  EXPECT_GT(CountPixels(s.image, 480, 320, 800, 510, yellow), 1500);
  EXPECT_EQ(CountPixels(s.image, 0, 150, 300, 300, yellow), 0);
  // The browse arrows (#303840) left and right of the car at canvas (∓800, -130).
  EXPECT_TRUE(Near(s.image, 20, 447, 0x30, 0x38, 0x40));
  EXPECT_TRUE(Near(s.image, 1260, 447, 0x30, 0x38, 0x40));
  // The customization row under the car, with white labels, and the car type above it.
  EXPECT_TRUE(Near(s.image, 250, 540, 0x30, 0x38, 0x40));
  EXPECT_GT(WhitePixels(s.image, 250, 545, 1030, 575), 200);
  EXPECT_GT(WhitePixels(s.image, 540, 75, 740, 110), 200);
  // The balance after the purchase, top left.
  EXPECT_GT(WhitePixels(s.image, 100, 25, 250, 55), 100);
}

TEST(WindowScreenshot, ParkingLevelDrawsTheCarTheSlotAndTheParkedCars) {
  Shot s = RunGame("parking_level", 3,
                   {"key set secure GameMode string Parking", "key set secure ParkingLevelID int 0", "scene 1",
                    "expect /Parking/ParkingLevels/1.activeSelf == true"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 8u);
  // The car camera's view from behind the car: the parking lot's grey paving below the
  // horizon, not hidden behind any widget, and the sky above it.
  const std::uint8_t* lot = s.image.at(300, 450);
  EXPECT_LT(std::max({lot[0], lot[1], lot[2]}) - std::min({lot[0], lot[1], lot[2]}), 16);
  EXPECT_LT(lot[0] + lot[1] + lot[2], 3 * 150);
  const std::uint8_t* sky = s.image.at(1000, 200);
  EXPECT_GT(sky[2], sky[0] + 40);
  // The player's blue car in the middle, seen from the chase camera.
  auto blue = [](const std::uint8_t* p) { return p[2] > p[0] + 80; };
  EXPECT_GT(CountPixels(s.image, 480, 300, 800, 560, blue), 8000);
  // The orange slot ahead of it, between the two grey parked cars (their sides towards
  // the camera in shade, a cool grey under the sky's light).
  const std::uint8_t* slot = s.image.at(780, 338);
  EXPECT_GT(slot[0], 140);
  EXPECT_LT(slot[1], 120);
  EXPECT_LT(slot[2], 40);
  for (int x : {618, 880}) {
    const std::uint8_t* parked = s.image.at(x, 310);
    EXPECT_LT(std::abs(parked[0] - parked[2]), 30) << x;
    EXPECT_GT(parked[0], 70) << x;
  }
  // The gas pedal of the driving controls, bottom right.
  EXPECT_GT(s.image.at(1150, 680)[0], 200);
}

TEST(WindowScreenshot, NightCityDrawsTheCarOnTheDarkGround) {
  Shot s = RunGame("night_city", 3,
                   {"key set secure GameMode string FreeDriveNight", "scene 2", "expect $scene.buildIndex == 2"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 6u);
  // The night ground, far darker than the day's, under the car camera's horizon.
  const std::uint8_t* ground = s.image.at(300, 450);
  EXPECT_LT(ground[0] + ground[1] + ground[2], 160);
  EXPECT_GT(ground[0] + ground[1] + ground[2], 10);
  // The selected blue car in the middle, seen from the chase camera under the moon.
  auto blue = [](const std::uint8_t* p) { return p[2] > p[0] + 25 && p[2] > 40; };
  EXPECT_GT(CountPixels(s.image, 480, 300, 800, 560, blue), 3000);
  // The menu button top left and the controls' gas pedal bottom right.
  EXPECT_TRUE(Near(s.image, 30, 28, 0x20, 0x20, 0x20));
  EXPECT_GT(s.image.at(1150, 680)[0], 180);
}

TEST(WindowScreenshot, ATamperedProfileShowsTheDataErrorPanelOverTheMenu) {
  // A profile whose Money was overwritten behind the game's back (a value that is not
  // sealed, written past the digest as an outside tool would).
  auto tamper = [](const std::string& dataDir) {
    {
      auto opened = ProfileStores::Open(dataDir);
      ASSERT_TRUE(opened.stores);
      opened.stores->secure().SetInt("Money", 91600);
      opened.stores->secure().SetInt("FirstCar", 1);
    }
    std::string error;
    auto raw = StoreDatabase::Open(dataDir + "/profile.db", error);
    ASSERT_TRUE(raw) << error;
    raw->WriteBlob(StoreTable::Secure, "Money", StoredType::Int, "edited by hand");
  };
  Shot s = GameShot::Run("tamper_panel", 3, {}, tamper);
  ASSERT_EQ(s.status, 0) << s.log;
  // The panel's red body in the middle of the screen (canvas 1100 x 560 around the
  // centre), over a darkened menu; its title and its sentences in white.
  EXPECT_TRUE(Near(s.image, 640, 420, 0x8C, 0x14, 0x14, 8));
  EXPECT_TRUE(Near(s.image, 290, 530, 0x8C, 0x14, 0x14, 8));
  EXPECT_GT(WhitePixels(s.image, 500, 195, 780, 250), 200) << "the title";
  EXPECT_GT(WhitePixels(s.image, 290, 260, 990, 360), 400) << "what was reset, in words";
  const std::uint8_t* veil = s.image.at(40, 680);
  EXPECT_LT(veil[0] + veil[1] + veil[2], 0x1E + 0x2A + 0x3A) << "the menu behind is darkened";
  EXPECT_NE(s.log.find("\"Money\" failed its integrity check"), std::string::npos) << s.log;
  EXPECT_NE(s.log.find("changed outside the game"), std::string::npos) << s.log;
}
