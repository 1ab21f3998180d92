// Screenshots of what the game shows the player around their actions: the level select's
// pictures, a panel over the driving controls, the garage's and the night city's video
// locks, the free drive events' start panels and a lost level's reason. Widgets are found
// where the game says it drew them, texts are the ones the game says it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/window/sprite_atlas.h"
#include "tests/window/game_shot.h"
#include "tests/window/pixel_checks.h"

using namespace trelvona;

namespace {

PixelRect RectOf(const Shot& s, const std::string& ref) {
  PixelRect r;
  EXPECT_TRUE(PrintedRect(s.log, ref, r)) << ref << " was not printed\n" << s.log;
  return r;
}

int Area(const PixelRect& r) { return std::max(0, r.width()) * std::max(0, r.height()); }

// The texts the game listed for `print $screen.texts`, one a line.
std::vector<std::string> ShownTexts(const Shot& s) {
  const std::string echo = "> print $screen.texts\n";
  size_t at = s.log.find(echo);
  EXPECT_NE(at, std::string::npos) << "the texts were not printed\n" << s.log;
  std::vector<std::string> texts;
  if (at == std::string::npos) return texts;
  std::istringstream in(s.log.substr(at + echo.size()));
  for (std::string line; std::getline(in, line) && line.rfind("> ", 0) != 0;) texts.push_back(line);
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// The exec lines that print each widget's rectangle, for RectOf.
void PrintRects(std::vector<std::string>& exec, const std::vector<std::string>& refs) {
  for (auto& r : refs) exec.push_back("print " + r + ".screenRect");
}

constexpr const char* kFreeze = "timescale 0";

}  // namespace

TEST(WindowFeedbackScreenshot, LevelSelectShowsTilePicturesAndNoSpriteNames) {
  const std::string row = "/LevelSelect/Scroll/Content/Parking";
  std::vector<std::string> exec = {"key set secure ParkingLevelNum int 30",
                                   "key set secure DriftLevelNum int 2",
                                   "press /MenuCanvas/MainMenuPanel/LevelSelectButton",
                                   "run 1",
                                   "call @LevelManager UpdateAllParkingLevels",
                                   "call @LevelManager UpdateAllDriftLevels",
                                   "expect " + row + "/Buttons/31:Button.interactable == true",
                                   "expect " + row + "/Buttons/32:Button.interactable == false",
                                   "print $screen.texts"};
  PrintRects(exec, {row + "/Header", row + "/Buttons/31", row + "/Buttons/32"});
  Shot s = GameShot::Run("level_select_pictures", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;

  // No label on screen is a sprite's name, though the tiles' numbers are there.
  SpriteAtlas sprites;
  std::string error;
  ASSERT_TRUE(sprites.Load(std::string(TRELVONA_CONTENT_DIR) + "/" + SpriteAtlas::kManifest, error)) << error;
  auto names = sprites.Names();
  ASSERT_GT(names.size(), 20u);
  auto texts = ShownTexts(s);
  EXPECT_TRUE(Contains(texts, "31") && Contains(texts, "Parking")) << s.log;
  for (auto& t : texts) EXPECT_FALSE(sprites.Has(t)) << "the sprite name \"" << t << "\" is drawn as text";
  // The night families' headers read as words, not as the joined family names.
  EXPECT_TRUE(Contains(texts, "Checkpoint Night") && !Contains(texts, "CheckpointNight")) << s.log;

  // The row opened at the furthest unlocked level: it is on screen, right of the header.
  PixelRect header = RectOf(s, row + "/Header"), open = RectOf(s, row + "/Buttons/31"),
            locked = RectOf(s, row + "/Buttons/32");
  EXPECT_GE(open.x0, header.x1 - 1);
  EXPECT_LE(locked.x1, 1280);
  // The open tile shows the family's blue picture, the locked one the grey lock, dimmed as
  // every button that takes no input is.
  ASSERT_GT(Area(open), 1500);
  EXPECT_GT(CountPixels(s.image, open, Colour(0x30, 0x50, 0xA0)), Area(open) / 2);
  EXPECT_GT(CountPixels(s.image, open, Colour(255, 255, 255, 30)), 40) << "no white glyph or number on the open tile";
  EXPECT_GT(CountPixels(s.image, locked, Colour(0x20, 0x23, 0x27, 6)), Area(locked) / 3);
  EXPECT_GT(CountPixels(s.image, locked, Colour(0x55, 0x58, 0x5C, 12)), 40) << "no lock on the locked tile";
  EXPECT_EQ(CountPixels(s.image, locked, Colour(0x30, 0x50, 0xA0)), 0);
}

TEST(WindowFeedbackScreenshot, PausePanelTakesTheClickMeantForTheHudUnderIt) {
  const std::string cam = "/DrivingControls/ChangeCameraButton";
  std::vector<std::string> exec = {
      "key set secure GameMode string Parking", "key set secure ParkingLevelID int 0", "scene 1", "run 1",
      // Before the pause a click on the camera button switches the view...
      "click " + cam, "step 2", "expect @VehicleCamera.cameraMode == 1", "click /LevelHud/PauseButton", "step 2",
      "expect /PauseCanvas/PausePanel.activeSelf == true",
      // ...under the pause panel the same click reaches the panel only.
      "click " + cam, "step 2", "expect @VehicleCamera.cameraMode == 1",
      "expect /PauseCanvas/PausePanel.activeSelf == true", kFreeze};
  PrintRects(exec, {cam, "/PauseCanvas/PausePanel/Resume", "/DrivingControls/GasPedal", "/DrivingControls/LeftButton"});
  Shot s = GameShot::Run("pause_over_hud", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  // The panel's buttons in their amber, the HUD's light buttons darkened under the backdrop.
  PixelRect resume = RectOf(s, "/PauseCanvas/PausePanel/Resume");
  EXPECT_GT(CountPixels(s.image, resume, Colour(0xF2, 0xA9, 0x00)), Area(resume) / 2);
  // The light faces of the HUD (white at three quarters) keep less than a fifth of their
  // brightness under the backdrop, even at the screen's edges beyond the panel's frame.
  for (const char* ref :
       {"/DrivingControls/ChangeCameraButton", "/DrivingControls/GasPedal", "/DrivingControls/LeftButton"}) {
    PixelRect r = RectOf(s, ref);
    ASSERT_GT(Area(r), 500) << ref;
    EXPECT_EQ(CountPixels(s.image, r, [](const std::uint8_t* p) { return p[0] > 40 || p[1] > 40 || p[2] > 40; }), 0)
        << ref << " shows through the pause panel's backdrop";
  }
}

TEST(WindowFeedbackScreenshot, GarageVideoLocksSitBesideTheCaptionsTheyLock) {
  // The wheels are unlocked by a watched video, the suspension is still locked.
  const std::string row = "/GarageCanvas/CustomizationButtons/";
  std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/GarageButton",
                                   "run 0.5",
                                   "key set plain WheelButtonLock int 1",
                                   "call @MainMenuAds Check",
                                   "expect " + row + "WheelButton/WheelButtonLock.activeSelf == false",
                                   "expect " + row + "SuspensionButton/SuspensionButtonLock.activeSelf == true",
                                   kFreeze};
  PrintRects(
      exec, {row + "WheelButton/Label", row + "SuspensionButton/Label", row + "SuspensionButton/SuspensionButtonLock"});
  Shot s = GameShot::Run("garage_video_locks", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  PixelRect lock = RectOf(s, row + "SuspensionButton/SuspensionButtonLock");
  PixelRect lockedCaption = RectOf(s, row + "SuspensionButton/Label"),
            openCaption = RectOf(s, row + "WheelButton/Label");
  // The lock is beside its caption, not over it, and draws its red picture.
  EXPECT_GE(lock.x0, lockedCaption.x1 - 1);
  EXPECT_GT(CountPixels(s.image, lock, Colour(0xB0, 0x20, 0x30)), Area(lock) / 3);
  for (const PixelRect& caption : {lockedCaption, openCaption}) {
    // A white caption on a dark face: readable, and no blank white box.
    int white = WhitePixels(s.image, caption.x0, caption.y0, caption.x1, caption.y1);
    EXPECT_GT(white, 60);
    EXPECT_LT(white, Area(caption) / 3);
  }
}

TEST(WindowFeedbackScreenshot, LockedNightFreeDriveShowsItsVideoLock) {
  // A fresh profile: the night city is paid by a video, and its button says so with the
  // lock picture the level select's night families carry, not just a darker face.
  const std::string button = "/FreeDriveMenu/NightFreeDriveButton";
  std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/FreeDriveMenuButton", "run 0.5",
                                   "expect " + button + "/Lock.activeInHierarchy == true", kFreeze};
  PrintRects(exec, {button, button + "/Lock/Picture"});
  Shot s = GameShot::Run("night_free_drive_lock", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  PixelRect face = RectOf(s, button), lock = RectOf(s, button + "/Lock/Picture");
  EXPECT_GT(CountPixels(s.image, lock, Colour(0xB0, 0x20, 0x30)), Area(lock) / 3) << "no lock picture on the button";
  EXPECT_TRUE(lock.x0 >= face.x0 && lock.x1 <= face.x1 && lock.y0 >= face.y0 && lock.y1 <= face.y1)
      << "the lock lies off its button";
  // The caption, left of the lock, stays readable.
  EXPECT_GT(WhitePixels(s.image, face.x0, face.y0, lock.x0, face.y1), 200);
}

TEST(WindowFeedbackScreenshot, EventStartPanelsNameTheirEvent) {
  // Free drive in both cities, the car left in each kind of event zone: the start panel
  // says which event its Start begins.
  struct Case {
    const char* name;
    std::vector<std::string> city;
    const char* zone;
    const char* title;
  };
  const std::vector<Case> cases = {
      {"event_panel_parking_day",
       {"key set secure GameMode string FreeDrive", "scene 1"},
       "/Events/ParkingEventZone",
       "PARKING EVENT"},
      {"event_panel_parkour_night",
       {"key set secure GameMode string FreeDriveNight", "scene 2"},
       "/Events/ParkourEventZone",
       "PARKOUR EVENT"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> exec = c.city;
    exec.insert(exec.end(), {"run 1", std::string("place @GameModeController.playerCar ") + c.zone, "run 0.5",
                             "print $screen.texts", kFreeze});
    Shot s = GameShot::Run(c.name, 3, exec);
    ASSERT_EQ(s.status, 0) << s.log;
    auto texts = ShownTexts(s);
    EXPECT_TRUE(Contains(texts, c.title)) << c.name << "\n" << s.log;
    EXPECT_TRUE(Contains(texts, "START")) << c.name << "\n" << s.log;
  }
}

TEST(WindowFeedbackScreenshot, FailedParkingLevelSaysWhy) {
  const std::string hit = "collide @GameModeController.playerCar /Parking/ParkingLevels/1/[1]";
  std::vector<std::string> exec = {"key set secure GameMode string Parking", "key set secure ParkingLevelID int 0",
                                   "scene 1", "run 1", hit, hit, hit,
                                   // The failure panel's interstitial plays out first.
                                   "run 6", "expect /LevelEnd/LevelFailed.activeSelf == true", "print $screen.texts",
                                   kFreeze};
  PrintRects(exec, {"/LevelEnd/LevelFailed/Reason"});
  Shot s = GameShot::Run("parking_failed_reason", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  auto texts = ShownTexts(s);
  EXPECT_TRUE(Contains(texts, "LEVEL FAILED")) << s.log;
  EXPECT_TRUE(Contains(texts, "YOU CRASHED 3 TIMES")) << s.log;
  PixelRect reason = RectOf(s, "/LevelEnd/LevelFailed/Reason");
  EXPECT_GT(CountPixels(s.image, reason, Colour(0xFF, 0x90, 0x80, 30)), 150)
      << "the reason is not readable on the panel";
}

TEST(WindowFeedbackScreenshot, GaragePaintSwatchesLeaveTheFigureNamesAndTheOwnedBadgeReadable) {
  const std::string figures = "/GarageCanvas/Figures/";
  std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/GarageButton",
                                   "run 0.3",
                                   "press /GarageCanvas/CustomizationButtons/ColorButton",
                                   "expect /GarageCanvas/PurchasedPanel.activeSelf == true",
                                   "print $screen.texts",
                                   kFreeze};
  PrintRects(exec, {"/GarageCanvas/Customization/ColorPanel/ScrollView", figures + "MaxSpeedTitle",
                    figures + "TorqueTitle", "/GarageCanvas/PurchasedPanel/Label"});
  Shot s = GameShot::Run("garage_paint_figures", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  PixelRect swatches = RectOf(s, "/GarageCanvas/Customization/ColorPanel/ScrollView");
  for (const char* title : {"MaxSpeedTitle", "TorqueTitle"}) {
    PixelRect label = RectOf(s, figures + title);
    EXPECT_GE(label.x0, swatches.x1) << title << " lies under the paint swatches";
    EXPECT_GT(WhitePixels(s.image, label.x0, label.y0, label.x1, label.y1), 60) << title << " is not readable";
  }
  // The owned badge carries its word in white on its green.
  EXPECT_TRUE(Contains(ShownTexts(s), "OWNED")) << s.log;
  PixelRect badge = RectOf(s, "/GarageCanvas/PurchasedPanel/Label");
  EXPECT_GT(WhitePixels(s.image, badge.x0, badge.y0, badge.x1, badge.y1), 60);
  EXPECT_GT(CountPixels(s.image, badge, Colour(0x1E, 0x3A, 0x1E)), Area(badge) / 2);
}

TEST(WindowFeedbackScreenshot, GarageBuyRowsSitCentredBelowTheTurntableAndSwatchesLeaveTheFiguresColumn) {
  // Each panel with a colour on offer picked: its swatches (the paint's scroll view, the
  // rims' last swatch) stay left of the figure names, and Buy (with Select, which never shows with it) takes the
  // middle.
  struct Case {
    const char* name;
    const char* button;
    std::string lastSwatch, pick, buy;
    bool centred;  // the rims' Buy sits beside its Select, clear of the car below
  };
  const std::string c = "/GarageCanvas/Customization/";
  const Case cases[] = {
      {"garage_paint_buy", "ColorButton", c + "ColorPanel/ScrollView", c + "ColorPanel/ScrollView/Lists/Normal/Red",
       c + "ColorPanel/BuyButton", true},
      {"garage_rims_buy", "WheelButton", c + "WheelPanel/Rims/List/Bronze", c + "WheelPanel/Rims/List/Red",
       c + "WheelPanel/Rims/BuyButton", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/GarageButton",
                                     "run 0.3",
                                     std::string("press /GarageCanvas/CustomizationButtons/") + k.button,
                                     "run 0.3",
                                     "press " + k.pick,
                                     "run 0.3",
                                     "expect " + k.buy + ".activeSelf == true",
                                     kFreeze};
    PrintRects(exec, {k.lastSwatch, k.buy, "/GarageCanvas/Figures/MaxSpeedTitle"});
    Shot s = GameShot::Run(k.name, 3, exec);
    ASSERT_EQ(s.status, 0) << s.log;
    PixelRect swatch = RectOf(s, k.lastSwatch), title = RectOf(s, "/GarageCanvas/Figures/MaxSpeedTitle");
    EXPECT_LE(swatch.x1, title.x0) << "the swatches lie on TOP SPEED";
    if (!k.centred) continue;
    PixelRect buy = RectOf(s, k.buy);
    EXPECT_NEAR((buy.x0 + buy.x1) / 2, s.image.width / 2, 2) << "Buy is off-centre";
  }
}

TEST(WindowFeedbackScreenshot, PaintPriceReadsAfterItsCoinBesideBuy) {
  const std::string panel = "/GarageCanvas/Customization/ColorPanel/";
  std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/GarageButton",         "run 0.3",
                                   "press /GarageCanvas/CustomizationButtons/ColorButton", "run 0.3",
                                   "press " + panel + "ScrollView/Lists/Normal/Red",       "run 0.3",
                                   "expect " + panel + "Price:Text.text == \"500\"",       kFreeze};
  PrintRects(exec, {panel + "BuyButton", panel + "BuyButton/PriceIcon", panel + "Price"});
  Shot s = GameShot::Run("garage_paint_price", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  PixelRect buy = RectOf(s, panel + "BuyButton"), coin = RectOf(s, panel + "BuyButton/PriceIcon"),
            price = RectOf(s, panel + "Price");
  // The coin and the price on Buy's line, right of it, in that order.
  EXPECT_GT(coin.x0, buy.x1);
  EXPECT_LE(coin.x1, price.x0 + 1);
  EXPECT_TRUE(coin.y0 >= buy.y0 && coin.y1 <= buy.y1 && price.y0 >= buy.y0 && price.y1 <= buy.y1);
  EXPECT_GT(CountPixels(s.image, coin, [](const std::uint8_t* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; }),
            Area(coin) / 4)
      << "no coin drawn";
  EXPECT_GT(WhitePixels(s.image, price.x0, price.y0, price.x1, price.y1), 60) << "the price is not readable";
}

TEST(WindowFeedbackScreenshot, ThePlayersButtonShowsGreyedWhileTheChatIsOpen) {
  const std::string players = "/MultiplayerHUD/PlayerListButton/Label", chat = "/ChatSystem/ChatCanvas/ChatButton";
  std::vector<std::string> exec = {"net host",
                                   "key set secure PlayerName string Hosta",
                                   "scene 0",
                                   "press /MenuCanvas/MainMenuPanel/OnlineButton",
                                   "run 3",
                                   "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
                                   "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" Meet",
                                   "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\"",
                                   "run 7"};
  PrintRects(exec, {players});
  std::vector<std::string> open = exec;
  open.insert(open.end(),
              {"press " + chat, "run 0.5", "expect /MultiplayerHUD/PlayerListButton:Button.interactable == false"});
  exec.push_back(kFreeze);
  open.push_back(kFreeze);
  Shot closed = GameShot::Run("players_chat_closed", 3, exec);
  Shot opened = GameShot::Run("players_chat_open", 3, open);
  ASSERT_EQ(closed.status, 0) << closed.log;
  ASSERT_EQ(opened.status, 0) << opened.log;
  PixelRect a = RectOf(closed, players), b = RectOf(opened, players);
  int bright = WhitePixels(closed.image, a.x0, a.y0, a.x1, a.y1),
      greyed = WhitePixels(opened.image, b.x0, b.y0, b.x1, b.y1);
  EXPECT_GT(bright, 60) << "PLAYERS is not readable while it can be pressed";
  EXPECT_LT(greyed, bright / 4) << "PLAYERS still looks pressable while the chat is open";
}

TEST(WindowFeedbackScreenshot, TestDriveOverNamesEachFigureBesideIt) {
  const std::string info = "/TestDrive/TestDrivePanel/Info/";
  std::vector<std::string> exec = {"press /MenuCanvas/MainMenuPanel/GarageButton",
                                   "run 0.3",
                                   "press /GarageCanvas/ToggleRightButton",
                                   "ad rewarded fill",
                                   "press /GarageCanvas/TestDriveButton",
                                   "run 72",
                                   "expect /TestDrive/TestDrivePanel.activeSelf == true",
                                   "print $screen.texts",
                                   kFreeze};
  // Each figure with its name on its left and, where the figure is a bare number, its unit
  // on its right, all on the same line.
  struct Figure {
    const char* name;
    const char* title;
    const char* unit;
  };
  const Figure figures[] = {{"MaxSpeed", "TOP SPEED", "KM/H"},
                            {"Torque", "TORQUE", "NM"},
                            {"Brakes", "BRAKES", "NM"},
                            {"Mass", "MASS", ""},
                            {"Drive", "DRIVE", ""}};
  for (auto& f : figures) {
    PrintRects(exec, {info + f.name, info + f.name + "Title"});
    if (*f.unit) PrintRects(exec, {info + f.name + "Unit"});
  }
  Shot s = GameShot::Run("test_drive_over", 3, exec);
  ASSERT_EQ(s.status, 0) << s.log;
  auto texts = ShownTexts(s);
  EXPECT_TRUE(Contains(texts, "160") && Contains(texts, "1600")) << s.log;
  for (auto& f : figures) {
    EXPECT_TRUE(Contains(texts, f.title)) << f.title << "\n" << s.log;
    PixelRect value = RectOf(s, info + f.name), title = RectOf(s, info + f.name + "Title");
    EXPECT_LE(title.x1, value.x0 + 1) << f.name;
    EXPECT_EQ(title.y0, value.y0) << f.name;
    EXPECT_GT(WhitePixels(s.image, title.x0, title.y0, title.x1, title.y1), 60) << f.title << " is not readable";
    if (!*f.unit) continue;
    EXPECT_TRUE(Contains(texts, f.unit)) << f.unit;
    PixelRect unit = RectOf(s, info + f.name + "Unit");
    EXPECT_GE(unit.x0, value.x1 - 1) << f.name;
    EXPECT_GT(WhitePixels(s.image, unit.x0, unit.y0, unit.x1, unit.y1), 30) << f.unit << " is not readable";
  }
}
