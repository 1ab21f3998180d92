// Menus by keyboard and gamepad alone, on the shipped scenes: the arrows and the d-pad
// carry the focus to every button of the main menu, Enter or A presses it, and in the
// city the same keys drive until the pause panel covers the driving controls.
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

}  // namespace
