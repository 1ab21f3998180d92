// Menus by keyboard and gamepad alone, on the shipped scenes: the arrows and the d-pad
// carry the focus to every button of the main menu, Enter or A presses it, and in the
// city the same keys drive until the pause panel covers the driving controls. Escape and
// B go back from every screen to where its own back button leads.
#include "app/window/menu_navigator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "app/window/canvas_layout.h"
#include "app/window/canvas_pointer.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "tests/window/shipped_game.h"

using namespace trelvona;

namespace {

class MenuNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<ShippedGame>("nav");
    ASSERT_TRUE(game_->error().empty()) << game_->error();
    Line("scene 0");
  }
  void TearDown() override { game_.reset(); }
  void Line(const std::string& line) { ASSERT_TRUE(game_->Line(line)); }
  Engine& engine() { return game_->engine(); }
  // One frame of input: a key or pad button pressed, then a frame run.
  bool Press(const std::string& key, bool pad = false) {
    auto layout = CanvasLayout::Build(engine());
    std::set<std::string> keys, buttons;
    (pad ? buttons : keys).insert(key);
    bool taken = nav_.Step(engine(), pointer_, layout, keys, buttons);
    Line("step");
    return taken;
  }
  GameObject* Focused() { return nav_.focused(CanvasLayout::Build(engine())); }
  // Arrows towards the widget, from wherever the focus is, as a player looking at the
  // screen would press them; false when the focus does not get there.
  bool MoveTo(GameObject* target, bool pad) {
    for (int i = 0; i < 20; ++i) {
      GameObject* at = Focused();
      if (!at) {
        Press(pad ? "dpdown" : "Down", pad);
        continue;
      }
      if (at == target) return true;
      auto layout = CanvasLayout::Build(engine());
      CanvasRect from, to;
      for (auto& n : layout) {
        if (n.object == at) from = n.rect;
        if (n.object == target) to = n.rect;
      }
      float dx = (to.x0 + to.x1 - from.x0 - from.x1) / 2, dy = (to.y0 + to.y1 - from.y0 - from.y1) / 2;
      bool across = std::fabs(dx) > std::fabs(dy);
      const char* key = across ? (dx > 0 ? "Right" : "Left") : (dy > 0 ? "Up" : "Down");
      const char* button = across ? (dx > 0 ? "dpright" : "dpleft") : (dy > 0 ? "dpup" : "dpdown");
      Press(pad ? button : key, pad);
    }
    return false;
  }

  std::unique_ptr<ShippedGame> game_;
  MenuNavigator nav_;
  CanvasPointer pointer_;
};

TEST_F(MenuNavigatorTest, ArrowsReachEveryMainMenuButtonAndEnterPressesIt) {
  GameObject* panel = engine().Find("/MenuCanvas/MainMenuPanel");
  ASSERT_NE(panel, nullptr);
  // The first key shows the focus without pressing anything.
  EXPECT_TRUE(Press("Down"));
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(game_->runner().RunLine("expect @MenuManager.currentMenu.name == MainMenuPanel").status, LineStatus::Ok);
  auto layout = CanvasLayout::Build(engine());
  int reached = 0;
  bool pad = false;
  for (int i : MenuNavigator::Controls(layout)) {
    GameObject* button = layout[static_cast<size_t>(i)].object;
    if (!button->IsChildOf(panel)) continue;
    EXPECT_TRUE(MoveTo(button, pad)) << "the arrows do not lead to " << button->Path();
    pad = !pad;  // the keyboard and the d-pad in turn
    ++reached;
  }
  EXPECT_GE(reached, 4);
  // Enter on the garage button opens the garage; A on its menu button comes back.
  ASSERT_TRUE(MoveTo(engine().Find("/MenuCanvas/MainMenuPanel/GarageButton"), false));
  Press("Return");
  Line("run 0.5");
  Line("expect @MenuManager.currentMenu.name == GarageCanvas");
  ASSERT_TRUE(MoveTo(engine().Find("/GarageCanvas/MenuButton"), true));
  Press("a", true);
  Line("run 0.5");
  Line("expect @MenuManager.currentMenu.name == MainMenuPanel");
}

TEST_F(MenuNavigatorTest, TheMissionsListScrollsToFollowTheFocusDownToItsLastEntry) {
  // Every mission done, so every entry's collect button takes a press.
  for (const char* counter : {"CarMission", "WheelMission", "Normal", "Matte", "Chrome", "Camouflage", "Spoiler",
                              "SpeedCheckMission", "MysteryBoxMission"})
    Line(std::string("key set secure ") + counter + " int 10");
  Line("scene 0");
  Line("press /MenuCanvas/MainMenuPanel/MissionsButton");
  Line("run 0.5");
  GameObject* list = engine().Find("/MissionsPanel/Viewport/Missions");
  ASSERT_NE(list, nullptr);
  GameObject* last = list->GetChild(static_cast<int>(list->childCount()) - 1);
  // Down from the header's button through every entry: the last one's collect button
  // is the furthest the focus goes, and it is in view when it gets there.
  for (int i = 0; i < 60 && !(Focused() && Focused()->IsChildOf(last)); ++i) Press("Down");
  ASSERT_NE(Focused(), nullptr);
  EXPECT_TRUE(Focused()->IsChildOf(last)) << Focused()->Path();
  auto layout = CanvasLayout::Build(engine());
  for (auto& n : layout)
    if (n.object == Focused()) {
      CanvasRect seen = n.rect.Intersect(n.clip);
      EXPECT_GT(seen.height(), n.rect.height() * 0.9f) << "the focused entry is scrolled out of view";
    }
}

TEST_F(MenuNavigatorTest, WhileDrivingTheArrowsDriveAndThePausePanelTakesThemBack) {
  Line("key set secure GameMode string FreeDrive");
  Line("scene 1");
  Line("run 1");
  EXPECT_FALSE(MenuNavigator::Navigating(CanvasLayout::Build(engine())));
  EXPECT_FALSE(Press("Down"));
  EXPECT_EQ(Focused(), nullptr);
  Line("press /LevelHud/PauseButton");
  Line("expect /PauseCanvas/PausePanel.activeSelf == true");
  ASSERT_TRUE(MoveTo(engine().Find("/PauseCanvas/PausePanel/Resume"), false));
  Press("Return");
  Line("expect /PauseCanvas/PausePanel.activeSelf == false");
  Line("expect $time.timeScale == 1");
}

// One press of the back key, then where the game must stand after it.
struct BackStep {
  const char* key;  // "Escape" on the keyboard, "b" on the pad
  std::vector<std::string> lands;
  bool pressed = true;  // whether the key found a button to press
};
struct BackWalk {
  const char* screen;
  std::vector<std::string> setup;
  std::vector<BackStep> steps;
};

const char* const kHome = "expect @MenuManager.currentMenu.name == MainMenuPanel";

std::vector<BackWalk> BackWalks() {
  auto panel = [](const char* screen, const char* button, const char* key) {
    return BackWalk{screen,
                    {std::string("press /MenuCanvas/MainMenuPanel/") + button, "run 0.5"},
                    {{key, {kHome, "expect /MenuCanvas/Balance.activeSelf == true"}}}};
  };
  const std::string wheels = "/GarageCanvas/Customization/WheelPanel";
  const std::string paused = "expect /PauseCanvas/PausePanel.activeSelf == true";
  const std::string running = "expect /PauseCanvas/PausePanel.activeSelf == false";
  return {
      // The main menu has no way back: the key presses nothing, and the game stays.
      {"main menu", {}, {{"Escape", {kHome, "expect $scene.buildIndex == 0"}, false}, {"b", {kHome}, false}}},
      panel("level select", "LevelSelectButton", "Escape"),
      panel("free drive menu", "FreeDriveMenuButton", "b"),
      panel("missions", "MissionsButton", "Escape"),
      panel("progress", "ProgressButton", "b"),
      panel("settings", "SettingsButton", "Escape"),
      {"daily rewards", {"press /MenuCanvas/MainMenuPanel/DailyRewardsButton", "run 0.5"}, {{"b", {kHome}}}},
      {"free rewards", {"press /MenuCanvas/MainMenuPanel/FreeRewardsButton", "run 0.5"}, {{"Escape", {kHome}}}},
      // The garage closes an open customization panel first, then leaves.
      {"garage",
       {"key set secure WheelMission int 10", "press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5",
        "press /GarageCanvas/CustomizationButtons/WheelButton", "run 0.3", "expect " + wheels + ".activeSelf == true"},
       {{"Escape",
         {"expect " + wheels + ".activeSelf == false", "expect @MenuManager.currentMenu.name == GarageCanvas",
          "expect /GarageCanvas/CustomizationButtons.activeSelf == true"}},
        {"b", {kHome}}}},
      // The lobby: a sub-panel goes back to the login panel, which leaves the lobby.
      {"lobby",
       {"net host", "press /MenuCanvas/MainMenuPanel/OnlineButton", "run 3",
        "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
        "expect \"/Multiplayer Menu/CreateRoomPanel.activeSelf\" == true"},
       {{"Escape",
         {"expect \"/Multiplayer Menu/CreateRoomPanel.activeSelf\" == false",
          "expect \"/Multiplayer Menu/LoginPanel.activeSelf\" == true"}},
        {"b", {kHome, "run 0.5", "expect \"/Multiplayer Menu.activeSelf\" == false"}}}},
      // A level: Escape pauses and resumes through the pause button and the panel's resume;
      // B drives the nitrous, so only the pause panel takes it.
      {"parking level",
       {"key set secure GameMode string Parking", "key set secure ParkingLevelID int 0", "scene 1", "run 1"},
       {{"b", {running, "expect $time.timeScale == 1"}, false},
        {"Escape", {paused, "expect $time.timeScale == 0"}},
        {"Escape", {running, "expect $time.timeScale == 1"}},
        {"Escape", {paused}},
        {"b", {running, "expect $time.timeScale == 1"}}}},
      // The full-screen map closes before anything pauses.
      {"free drive map",
       {"key set secure GameMode string FreeDrive", "scene 1", "run 1",
        "press /ChallengesCanvas/Minimap/FullScreenButton",
        "expect /ChallengesCanvas/MinimapFullScreen.activeSelf == true"},
       {{"Escape", {"expect /ChallengesCanvas/MinimapFullScreen.activeSelf == false", running}}, {"Escape", {paused}}}},
  };
}

TEST_F(MenuNavigatorTest, EscapeAndBGoBackFromEveryScreenAsItsOwnBackButtonDoes) {
  for (const BackWalk& walk : BackWalks()) {
    SCOPED_TRACE(walk.screen);
    game_ = std::make_unique<ShippedGame>("nav");
    nav_ = MenuNavigator();
    pointer_ = CanvasPointer();
    ASSERT_TRUE(game_->error().empty()) << game_->error();
    bool ready = game_->Line("scene 0");
    for (auto& line : walk.setup) ready = ready && game_->Line(line);
    if (!ready) continue;
    for (size_t i = 0; i < walk.steps.size(); ++i) {
      const BackStep& step = walk.steps[i];
      SCOPED_TRACE(std::string(step.key) + " number " + std::to_string(i + 1));
      bool pad = std::string(step.key) == "b";
      EXPECT_EQ(Press(step.key, pad), step.pressed);
      game_->Line("run 0.5");
      for (auto& line : step.lands) game_->Line(line);
    }
  }
}

}  // namespace
