// The window build under a private Xvfb with Mesa's software OpenGL: the game runs a few
// frames and writes a screenshot, which must show the scene's known widgets and colours
// where the scene data puts them. The pictures stay in the build folder's screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/window/xvfb_server.h"
#include "tests/window/png_reader.h"

using namespace trelvona;
namespace fs = std::filesystem;

namespace {

struct Shot {
  PngImage image;
  std::string log;
  int status = -1;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Under the address sanitizer, the leak check runs after the GL driver has been unloaded,
// so the driver's allocations would show without a module to suppress them by. Preloading
// the driver (after the sanitizer runtime, which must come first) keeps it mapped.
std::string DriverPreload() {
#ifdef __SANITIZE_ADDRESS__
  std::ifstream maps("/proc/self/maps");
  std::string line, asan;
  while (std::getline(maps, line)) {
    size_t at = line.find('/');
    if (at != std::string::npos && line.find("libasan.so") != std::string::npos) {
      asan = line.substr(at);
      break;
    }
  }
  if (asan.empty()) return "";
  std::string preload = asan + " libGLX_mesa.so.0";
  for (const char* dri : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
    if (fs::exists(dri)) {
      preload += std::string(" ") + dri;
      break;
    }
  return " LD_PRELOAD=" + Quote(preload);
#else
  return "";
#endif
}

// Runs the game for `frames` frames at 1280×720 after the exec lines and loads the picture.
Shot RunGame(const std::string& name, int frames, const std::vector<std::string>& exec) {
  Shot shot;
  XvfbServer x;
  std::string error;
  if (!x.Start(1280, 720, error)) {
    ADD_FAILURE() << error;
    return shot;
  }
  fs::create_directories(TRELVONA_SCREENSHOT_DIR);
  std::string png = std::string(TRELVONA_SCREENSHOT_DIR) + "/" + name + ".png";
  std::string logPath = std::string(TRELVONA_SCREENSHOT_DIR) + "/" + name + ".log";
  fs::path data = fs::temp_directory_path() / ("trelvona-shot-" + name + "-" + std::to_string(::getpid()));
  fs::remove(png);
  std::string cmd = "env DISPLAY=" + x.display() + " LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy" +
                    " XDG_CONFIG_HOME=" + Quote(data.string()) + " LSAN_OPTIONS=suppressions=" +
                    Quote(TRELVONA_LSAN_SUPPRESSIONS) + DriverPreload() + " " + Quote(TRELVONA_EXE) + " --dev --size 1280x720 --frames " +
                    std::to_string(frames) + " --screenshot " + Quote(png) + " --data-dir " + Quote(data.string());
  for (auto& line : exec) cmd += " --exec " + Quote(line);
  cmd += " > " + Quote(logPath) + " 2>&1";
  int rc = std::system(cmd.c_str());
  shot.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream log(logPath);
  std::stringstream ss;
  ss << log.rdbuf();
  shot.log = ss.str();
  fs::remove_all(data);
  if (!PngReader::Load(png, shot.image, error)) ADD_FAILURE() << error << "\n" << shot.log;
  return shot;
}

::testing::AssertionResult Near(const PngImage& img, int x, int y, int r, int g, int b, int tolerance = 3) {
  const std::uint8_t* p = img.at(x, y);
  if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(p[0]) << " " << int(p[1]) << " "
                                       << int(p[2]) << ", expected " << r << " " << g << " " << b;
}

size_t DistinctColours(const PngImage& img) {
  std::set<std::uint32_t> seen;
  for (size_t i = 0; i + 2 < img.rgb.size(); i += 3)
    seen.insert((std::uint32_t{img.rgb[i]} << 16) | (std::uint32_t{img.rgb[i + 1]} << 8) | img.rgb[i + 2]);
  return seen.size();
}

// Pixels in the rectangle that are close to white.
int WhitePixels(const PngImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = img.at(x, y);
      if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++n;
    }
  return n;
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
  Shot s = RunGame("day_city", 3,
               {"press /Canvas/DayCityButton", "run 6", "expect $scene.buildIndex == 1"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 4u);
  // Sky above the horizon: the car camera, drawn over the fixed one, clears to blue.
  const std::uint8_t* sky = s.image.at(1000, 200);
  EXPECT_GT(sky[2], sky[0] + 40);
  // Ground: the lit green-grey ground under the camera, clearly not sky.
  const std::uint8_t* g = s.image.at(640, 650);
  EXPECT_GT(g[1], g[0]);
  EXPECT_GT(g[1], g[2]);
  EXPECT_LT(g[2], 0xC0);
  // The menu button in the top-left corner (canvas 30..290 × 950..1050).
  EXPECT_TRUE(Near(s.image, 30, 28, 0x20, 0x20, 0x20));
}

TEST(WindowScreenshot, GarageShowsTheCarInItsNewPaintAndTheGarageButtons) {
  // The garage screen on its own: the main panel and the level select that share the
  // menu scene are put away, then the selected car is painted yellow and bought.
  Shot s = RunGame("garage_painted", 3,
                   {"set /MenuCanvas.activeSelf false", "set /Canvas.activeSelf false",
                    "set /LevelSelect.activeSelf false", "key set secure Money int 100000",
                    "press /GarageCanvas/CustomizationButtons/ColorButton",
                    "call @ColorCustomization ColorsObject /GarageCanvas/Customization/ColorPanel/ScrollView/Lists/Normal",
                    "press /GarageCanvas/Customization/ColorPanel/Tabs/NormalTab",
                    "press /GarageCanvas/Customization/ColorPanel/ScrollView/Lists/Normal/Yellow",
                    "press /GarageCanvas/Customization/ColorPanel/BuyButton", "press /GarageCanvas/BackButton",
                    "expect key secure PassatColorSelected == Yellow", "expect key secure Money == 99500"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 8u);
  // The car in the middle of the screen: its lit roof side in the paint's yellow (242 192
  // 20), its shaded back a darker yellow, still far from the background.
  const std::uint8_t* top = s.image.at(640, 390);
  EXPECT_GT(top[0], 200);
  EXPECT_GT(top[1], 150);
  EXPECT_LT(top[2], 80);
  const std::uint8_t* back = s.image.at(640, 450);
  EXPECT_GT(back[0], back[2] + 60);
  EXPECT_GT(back[1], back[2] + 40);
  // The browse arrows (#303840) left and right of the car at canvas (∓800, 0).
  EXPECT_TRUE(Near(s.image, 20, 340, 0x30, 0x38, 0x40));
  EXPECT_TRUE(Near(s.image, 1260, 340, 0x30, 0x38, 0x40));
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
  // The car camera's view from behind the car: the ground below the horizon, not hidden
  // behind any widget, and the sky above it.
  EXPECT_TRUE(Near(s.image, 300, 450, 0x5B, 0x6B, 0x51, 6));
  const std::uint8_t* sky = s.image.at(1000, 200);
  EXPECT_GT(sky[2], sky[0] + 40);
  // The player's blue car in the lower middle.
  const std::uint8_t* car = s.image.at(640, 600);
  EXPECT_GT(car[2], car[0] + 80);
  // The orange slot ahead of it, between the two grey parked cars.
  const std::uint8_t* slot = s.image.at(750, 480);
  EXPECT_GT(slot[0], 140);
  EXPECT_LT(slot[1], 120);
  EXPECT_LT(slot[2], 40);
  for (int x : {618, 860}) {
    const std::uint8_t* parked = s.image.at(x, 450);
    EXPECT_LT(std::abs(parked[0] - parked[2]), 20) << x;
    EXPECT_GT(parked[0], 90) << x;
  }
  // The gas pedal of the driving controls, bottom right.
  EXPECT_GT(s.image.at(1150, 680)[0], 200);
}

TEST(WindowScreenshot, NightCityDrawsTheCarOnTheDarkGround) {
  Shot s = RunGame("night_city", 3, {"key set secure GameMode string FreeDriveNight", "scene 2",
                                     "expect $scene.buildIndex == 2"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 6u);
  // The night ground, far darker than the day's, under the car camera's horizon.
  const std::uint8_t* ground = s.image.at(300, 450);
  EXPECT_LT(ground[0] + ground[1] + ground[2], 160);
  EXPECT_GT(ground[0] + ground[1] + ground[2], 30);
  // The selected car in the lower middle.
  const std::uint8_t* car = s.image.at(640, 600);
  EXPECT_GT(car[2], car[0] + 80);
  // The menu button top left and the controls' gas pedal bottom right.
  EXPECT_TRUE(Near(s.image, 30, 28, 0x20, 0x20, 0x20));
  EXPECT_GT(s.image.at(1150, 680)[0], 180);
}
