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
                    Quote(TRELVONA_LSAN_SUPPRESSIONS) + " " + Quote(TRELVONA_EXE) + " --dev --size 1280x720 --frames " +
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

TEST(WindowScreenshot, MenuShowsTitleAndCityButtons) {
  Shot s = RunGame("menu", 3, {});
  ASSERT_EQ(s.status, 0) << s.log;
  ASSERT_EQ(s.image.width, 1280);
  ASSERT_EQ(s.image.height, 720);
  EXPECT_GE(DistinctColours(s.image), 5u);
  // The menu camera's background, away from every widget.
  EXPECT_TRUE(Near(s.image, 40, 680, 0x1E, 0x2A, 0x3A));
  // The day and night buttons (canvas centres ∓300, 0; 480 × 140), near their top-left corners.
  EXPECT_TRUE(Near(s.image, 300, 325, 0xF2, 0xA9, 0x00));
  EXPECT_TRUE(Near(s.image, 980, 325, 0x30, 0x50, 0xA0));
  // The white title sits in its rectangle above them, and nowhere near the bottom.
  EXPECT_GT(WhitePixels(s.image, 340, 53, 940, 160), 500);
  EXPECT_EQ(WhitePixels(s.image, 0, 600, 1280, 720), 0);
  // The dark "DAY CITY" label inside the amber button.
  int dark = 0;
  for (int x = 300; x < 580; ++x)
    if (s.image.at(x, 360)[0] < 80) ++dark;
  EXPECT_GT(dark, 10);
}

TEST(WindowScreenshot, DayCityDrawsSkyGroundAndMenuButton) {
  Shot s = RunGame("day_city", 3,
               {"press /Canvas/DayCityButton", "run 6", "expect $scene.buildIndex == 1"});
  ASSERT_EQ(s.status, 0) << s.log;
  EXPECT_GE(DistinctColours(s.image), 4u);
  // Sky: the day camera's background above the horizon.
  EXPECT_TRUE(Near(s.image, 1000, 40, 0x8C, 0xC8, 0xF0));
  // Ground: the lit green-grey ground under the camera, clearly not sky.
  const std::uint8_t* g = s.image.at(640, 650);
  EXPECT_GT(g[1], g[0]);
  EXPECT_GT(g[1], g[2]);
  EXPECT_LT(g[2], 0xC0);
  // The menu button in the top-left corner (canvas 30..290 × 950..1050).
  EXPECT_TRUE(Near(s.image, 30, 28, 0x20, 0x20, 0x20));
}
