// The screens around the drive, measured on the real game's pictures under Xvfb: the
// driver's seat view with its dashboard and steering wheel, the loading screen's bar
// growing through one load, the garage framing its car at a laptop's and at a wide
// phone's size, and the garage's swatches showing the pictures of what they sell. The
// pictures stay in the build folder's screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/window/game_shot.h"
#include "tests/window/pixel_checks.h"

using namespace trelvona;

namespace {

constexpr const char* kFreeze = "timescale 0";

int Area(const PixelRect& r) { return r.width() * r.height(); }

// The dashboard's dark leather brown, lit from above: warm, and darker than the sand.
bool Dashboard(const std::uint8_t* p) { return p[0] > p[2] + 10 && p[0] + p[1] + p[2] < 300; }
// Asphalt and lane paint: no colour cast either way.
bool Road(const std::uint8_t* p) {
  int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
  return spread < 16 && p[0] > 40;
}
// The steering wheel's rim and the unlit faces of the cabin.
bool NearBlack(const std::uint8_t* p) { return p[0] + p[1] + p[2] < 60; }
// The first car's blue paint, lit or shaded; the showroom's blue-grey walls are far greyer.
bool BluePaint(const std::uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 40; }

// Day free drive a moment after the start, in the view `presses` camera presses away from
// the chase view.
Shot FreeDriveView(const std::string& name, int presses) {
  std::vector<std::string> exec = {"key set secure GameMode string FreeDrive", "scene 1", "run 1"};
  for (int i = 0; i < presses; ++i) exec.push_back("press /DrivingControls/ChangeCameraButton");
  exec.insert(exec.end(), {"run 0.5", "expect @VehicleCamera.cameraMode == " + std::to_string(presses), kFreeze});
  return GameShot::Run(name, 3, exec);
}

// A swatch's mean colour and how far its brightness strays from the mean, a few pixels in
// from its edges.
struct SwatchLook {
  double mean[3] = {0, 0, 0};
  double spread = 0;  // standard deviation of the brightness
};

SwatchLook LookOf(const PngImage& img, const PixelRect& r) {
  SwatchLook look;
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = r.y0 + 3; y < r.y1 - 3; ++y)
    for (int x = r.x0 + 3; x < r.x1 - 3; ++x, ++n) {
      const std::uint8_t* p = img.at(x, y);
      for (int c = 0; c < 3; ++c) look.mean[c] += p[c];
      double v = (p[0] + p[1] + p[2]) / 3.0;
      sum += v, squares += v * v;
    }
  if (n == 0) return look;
  for (double& m : look.mean) m /= n;
  look.spread = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
  return look;
}

double ColourDistance(const SwatchLook& a, const SwatchLook& b) {
  double d = 0;
  for (int c = 0; c < 3; ++c) d += (a.mean[c] - b.mean[c]) * (a.mean[c] - b.mean[c]);
  return std::sqrt(d);
}

}  // namespace

TEST(WindowScreensScreenshot, TheCameraButtonPutsThePlayerBehindTheDashboardAndWheel) {
  Shot chase = FreeDriveView("view_chase", 0), seat = FreeDriveView("view_cockpit", 1);
  ASSERT_EQ(chase.status, 0) << chase.log;
  ASSERT_EQ(seat.status, 0) << seat.log;
  // Bands between the left-hand controls and the speedometer, clear of every HUD widget:
  // low down where the dashboard's top lies, higher up where the road runs ahead, and
  // where the wheel's rim comes down beside the speedometer.
  const PixelRect dash{310, 515, 520, 570}, road{310, 400, 520, 470}, rim{420, 575, 520, 650};
  int seatDash = CountPixels(seat.image, dash, Dashboard), chaseDash = CountPixels(chase.image, dash, Dashboard);
  EXPECT_GT(seatDash, Area(dash) * 7 / 10) << "the dashboard does not cover the lower picture";
  EXPECT_LT(chaseDash, Area(dash) / 20) << "the chase view shows the dashboard";
  EXPECT_GT(CountPixels(seat.image, road, Road), Area(road) / 2) << "the road is not in sight above the dashboard";
  int seatRim = CountPixels(seat.image, rim, NearBlack), chaseRim = CountPixels(chase.image, rim, NearBlack);
  EXPECT_GT(seatRim, Area(rim) / 6) << "no steering wheel";
  EXPECT_LT(chaseRim, Area(rim) / 50);
  // From the seat, the car's own body is gone from the middle of the picture.
  const PixelRect body{500, 400, 780, 500};
  EXPECT_GT(CountPixels(chase.image, body, BluePaint), Area(body) / 3);
  EXPECT_EQ(CountPixels(seat.image, body, BluePaint), 0);
}

TEST(WindowScreensScreenshot, TheLoadingBarGrowsThroughOneLoad) {
  // A release build, whose loading screen stays up for its minimum time: pictures at two
  // moments of one load into the first parking level.
  const std::string bar = "/SceneLoader/LoadingCanvas/ProgressBar";
  auto loading = [&](const std::string& name, int frames) {
    return GameShot::Run(
        ShotWindow{1280, 720, false}, name, frames,
        {"press /MenuCanvas/MainMenuPanel/LevelSelectButton", "run 0.3",
         "press /LevelSelect/Scroll/Content/Parking/Header", "press /LevelSelect/Scroll/Content/Parking/Buttons/1",
         "expect @SceneLoader.loadingCanvas.activeSelf == true", "print " + bar + ".screenRect"});
  };
  Shot early = loading("loading_early", 3), later = loading("loading_later", 45);
  ASSERT_EQ(early.status, 0) << early.log;
  ASSERT_EQ(later.status, 0) << later.log;
  PixelRect r;
  ASSERT_TRUE(PrintedRect(early.log, bar, r)) << early.log;
  ASSERT_GT(r.width(), 400);
  auto filled = [&](const Shot& s) { return CountPixels(s.image, r, Colour(0xF2, 0xA9, 0x00, 16)); };
  auto trough = [&](const Shot& s) { return CountPixels(s.image, r, Colour(0x2A, 0x34, 0x40, 10)); };
  int a = filled(early), b = filled(later);
  // The trough shows the way still to go; the fill has grown along it.
  EXPECT_GT(trough(early), Area(r) / 2);
  EXPECT_GT(trough(later), Area(r) / 10);
  EXPECT_GT(b, a + Area(r) / 20) << "early " << a << ", later " << b << " of " << Area(r);
}

TEST(WindowScreensScreenshot, TheGarageFramesItsCarAtALaptopsAndAWidePhonesSize) {
  struct Case {
    const char* name;
    ShotWindow window;
    const char* limit;  // the zoom limit the wheel is turned to, or none
    const char* distance;
    double share;  // of the picture's pixels, at least
  };
  for (const Case& c : {Case{"garage_frame_1280", {1280, 720}, nullptr, nullptr, 0.022},
                        Case{"garage_frame_2400", {2400, 1080}, nullptr, nullptr, 0.018},
                        Case{"garage_frame_zoomed_in", {1280, 720}, "distanceMin", "5.5", 0.03},
                        Case{"garage_frame_zoomed_out", {2400, 1080}, "distanceMax", "10", 0.008}}) {
    std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5"};
    if (c.limit) {
      exec.push_back(std::string("expect @Orbit.") + c.limit + " == " + c.distance);
      exec.push_back(std::string("set @Orbit.distance ") + c.distance);
    }
    exec.insert(exec.end(), {"run 2", kFreeze});
    Shot s = GameShot::Run(c.window, c.name, 3, exec);
    ASSERT_EQ(s.status, 0) << c.name << "\n" << s.log;
    const int w = c.window.width, h = c.window.height;
    int car = CountPixels(s.image, 0, 0, w, h, BluePaint);
    EXPECT_GT(car, c.share * w * h) << c.name << ": the car covers " << 100.0 * car / (w * h) << "% of the picture";
    // The whole car is in the picture: none of it at the picture's edges.
    const int edge = h / 20;
    int atEdges = CountPixels(s.image, 0, 0, w, edge, BluePaint) + CountPixels(s.image, 0, h - edge, w, h, BluePaint) +
                  CountPixels(s.image, 0, 0, edge, h, BluePaint) + CountPixels(s.image, w - edge, 0, w, h, BluePaint);
    EXPECT_EQ(atEdges, 0) << c.name;
  }
}

TEST(WindowScreensScreenshot, TheNightMiniMapIsLitEnoughToRead) {
  const std::string map = "/ChallengesCanvas/Minimap";
  auto drive = [&](const std::string& name, const char* mode, const char* scene) {
    return GameShot::Run(name, 3,
                         {std::string("key set secure GameMode string ") + mode, std::string("scene ") + scene, "run 1",
                          kFreeze, "print " + map + ".screenRect"});
  };
  Shot day = drive("minimap_day", "FreeDrive", "1"), night = drive("minimap_night", "FreeDriveNight", "2");
  ASSERT_EQ(day.status, 0) << day.log;
  ASSERT_EQ(night.status, 0) << night.log;
  PixelRect r;
  ASSERT_TRUE(PrintedRect(night.log, map, r)) << night.log;
  auto mean = [&](const Shot& s) {
    double sum = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) sum += s.image.at(x, y)[0] + s.image.at(x, y)[1] + s.image.at(x, y)[2];
    return sum / (3.0 * Area(r));
  };
  // The streets read from above at night nearly as well as by day: a map kept in the dark
  // of the night's own light is a black square with a few lamps.
  double d = mean(day), n = mean(night);
  EXPECT_GT(n, d * 0.4) << "day " << d << ", night " << n;
}

TEST(WindowScreensScreenshot, TheGarageSwatchesShowThePicturesOfWhatTheySell) {
  const std::string garage = "/GarageCanvas/Customization/";
  const std::string camouflage = garage + "ColorPanel/ScrollView/Lists/Camouflage/Camouflage ";
  const std::vector<std::string> paintTab = {"press /MenuCanvas/MainMenuPanel/GarageButton",         "run 0.5",
                                             "press /GarageCanvas/CustomizationButtons/ColorButton", "run 0.3",
                                             "press " + garage + "ColorPanel/Tabs/CamouflageTab",    "run 0.3"};
  const std::vector<std::string> patterns = {camouflage + "(1)", camouflage + "(2)", camouflage + "(3)",
                                             camouflage + "(4)"};
  struct Case {
    const char* name;
    ShotWindow window;
    std::vector<std::string> open, swatches;
    bool eachItsOwn;  // no two swatches alike: the colour alone does not tell them apart
  };
  for (const Case& c : {Case{"garage_camouflage_1280", {1280, 720}, paintTab, patterns, true},
                        Case{"garage_camouflage_2400", {2400, 1080}, paintTab, patterns, true},
                        Case{"garage_rims",
                             {1280, 720},
                             {"key set secure WheelMission int 10", "press /MenuCanvas/MainMenuPanel/GarageButton",
                              "run 0.5", "press /GarageCanvas/CustomizationButtons/WheelButton", "run 0.3"},
                             {garage + "WheelPanel/Rims/List/Silver", garage + "WheelPanel/Rims/List/Gold"},
                             false}}) {
    std::vector<std::string> exec = c.open;
    exec.push_back(kFreeze);
    for (auto& swatch : c.swatches) exec.push_back(PrintRect(swatch));
    Shot s = GameShot::Run(c.window, c.name, 3, exec);
    ASSERT_EQ(s.status, 0) << c.name << "\n" << s.log;
    std::vector<SwatchLook> looks;
    for (auto& swatch : c.swatches) {
      PixelRect r;
      ASSERT_TRUE(PrintedRect(s.log, swatch, r)) << swatch << " was not printed\n" << s.log;
      ASSERT_GT(r.width(), 30) << swatch;
      looks.push_back(LookOf(s.image, r));
      EXPECT_GT(looks.back().spread, 12) << c.name << ": " << swatch << " is a flat colour";
    }
    for (size_t i = 0; c.eachItsOwn && i < looks.size(); ++i)
      for (size_t j = i + 1; j < looks.size(); ++j)
        EXPECT_GT(ColourDistance(looks[i], looks[j]), 20)
            << c.name << ": " << c.swatches[i] << " looks like " << c.swatches[j];
  }
}
