// The lobby's room list and the city's pause panel as the scene data lays them out, against
// the window build's layout and pointer.
#include <gtest/gtest.h>

#include "app/window/canvas_layout.h"
#include "app/window/canvas_pointer.h"
#include "app/window/drive_controls.h"
#include "game/multiplayer/pressing_button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/ui/button.h"
#include "platform/vehicle/press_hold_button.h"
#include "tests/core/core_fixture.h"

using namespace trelvona;

namespace {

// Holds the scene loading, lookup and layout helpers the tests share. A test loads its files,
// ticks the engine and fills layout before it asks for nodes or centres.
class ScenePanelsTest : public CoreFixture {
 protected:
  // The files together, with empty stand-ins for the objects of other files they refer to.
  void Load(const std::vector<std::string>& files, const std::string& standIns) {
    std::string text = R"({"objects": [)" + standIns;
    for (const std::string& f : files) text += R"(, {"include": ")" + f + R"("})";
    auto loaded = LoadSceneTextIn(engine, text + "]}", "panels", "content");
    // A failed ASSERT leaves only this helper, not the calling test, which is why the tests check
    // the objects they find.
    ASSERT_TRUE(loaded.error.empty()) << loaded.error;
    for (auto& root : loaded.roots) engine.Adopt(std::move(root));
  }
  // Takes a path with a leading slash, such as "/LevelHud/PauseButton": the part up to the next
  // slash names a root and the rest is looked up beneath it. The first root with that name
  // decides, even when the rest isn't found there.
  GameObject* Find(const std::string& path) {
    std::string p = path.substr(1);
    size_t slash = p.find('/');
    for (GameObject* root : engine.Roots()) {
      if (root->name() != p.substr(0, slash)) continue;
      return slash == std::string::npos ? root : root->FindPath(p.substr(slash + 1));
    }
    return nullptr;
  }
  // The pointer goes into layout, so it is good only until layout is next assigned. Null means the
  // object has no node in the current layout.
  const WidgetNode* NodeOf(GameObject* o) {
    for (auto& n : layout)
      if (n.object == o) return &n;
    return nullptr;
  }
  Vector2 Centre(GameObject* o) {
    const WidgetNode* n = NodeOf(o);
    if (!n) return {-1, -1};
    return {(n->rect.x0 + n->rect.x1) / 2, (n->rect.y0 + n->rect.y1) / 2};
  }

  // A snapshot: showing or hiding an object changes nothing here until CanvasLayout::Build runs
  // again.
  std::vector<WidgetNode> layout;
};

TEST_F(ScenePanelsTest, RoomListLinesStackOneUnderAnotherInsideTheList) {
  Load(
      {"scenes/menu/multiplayer.json"},
      R"({"name": "Cars"}, {"name": "MenuCanvas", "children": [{"name": "Balance"}, {"name": "MainMenuPanel", "components": [{"type": "MenuPanel"}], "children": [{"name": "OnlineButton", "components": [{"type": "Button"}]}]}]})");
  GameObject* panel = Find("/Multiplayer Menu/RoomListPanel");
  GameObject* content = Find("/Multiplayer Menu/RoomListPanel/Content");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(content, nullptr);
  // Both the menu and the panel are switched on before the layout is built.
  Find("/Multiplayer Menu")->SetActive(true);
  panel->SetActive(true);
  // Made as the lobby makes them when the room list arrives: all at the content's origin.
  std::vector<GameObject*> lines;
  for (int i = 0; i < 3; ++i)
    lines.push_back(engine.Instantiate("RoomListLine", Vector3{}, Quaternion::Identity(), content));
  engine.Tick(1.f / 60);
  layout = CanvasLayout::Build(engine);
  const WidgetNode* list = NodeOf(content);
  ASSERT_NE(list, nullptr);
  for (size_t i = 0; i < lines.size(); ++i) {
    const WidgetNode* n = NodeOf(lines[i]);
    ASSERT_NE(n, nullptr) << i;
    EXPECT_LE(n->rect.y1, list->rect.y1) << i;
    EXPECT_GE(n->rect.y0, list->rect.y0) << i;
    if (i > 0) {
      // y grows upwards, so a lower line's top edge must be under the bottom edge of the one
      // before; edges that merely touch fail.
      EXPECT_LT(n->rect.y1, NodeOf(lines[i - 1])->rect.y0) << i;  // below the one before, apart
    }
  }
}

TEST_F(ScenePanelsTest, PausePanelTakesTheTapsMeantForTheDrivingControls) {
  Load({"generated/levels/city_panels.json", "scenes/day/controls.json"},
       R"({"name": "Cars"}, {"name": "TrafficLanes"})");
  GameObject* gas = Find("/DrivingControls/GasPedal");
  GameObject* pauseButton = Find("/LevelHud/PauseButton");
  ASSERT_NE(gas, nullptr);
  ASSERT_NE(pauseButton, nullptr);
  Find("/DrivingControls/GradualGasPedal")->SetActive(false);
  auto* pedal = gas->GetComponent<PressHoldButton>();
  int pauseClicks = 0;
  pauseButton->GetComponent<Button>()->onClick.AddListener([&pauseClicks] { ++pauseClicks; });
  engine.Tick(1.f / 60);
  layout = CanvasLayout::Build(engine);
  // Measured once, before any panel is shown, so the later taps land on the very spots where the
  // controls were.
  const Vector2 gasSpot = Centre(gas), pauseSpot = Centre(pauseButton);
  CanvasPointer pointer;
  pointer.Down(engine, layout, 1, gasSpot);
  ASSERT_TRUE(pedal->pressing);  // the spot reaches the pedal while driving
  // Lets go of the pedal, so a press seen in the loop can only come from a tap made there.
  pointer.ReleaseAll();

  for (const char* shown :
       {"/PauseCanvas/PausePanel", "/LevelEnd/LevelCompleted", "/LevelEnd/LevelFailed", "/DriftModeCanvas"}) {
    SCOPED_TRACE(shown);
    Find(shown)->SetActive(true);
    // The pointer works on the layout it is given, so the newly shown panel must be in it before
    // the taps.
    layout = CanvasLayout::Build(engine);
    for (Vector2 at : {gasSpot, pauseSpot}) {
      pointer.Down(engine, layout, 1, at);
      // Checked between Down and Up, while the finger still rests on the spot.
      EXPECT_FALSE(pedal->pressing);
      pointer.Up(engine, layout, 1, at);
    }
    // The count runs across all panels, so a click that leaks through one also fails those after
    // it; the trace of the first failure names the culprit.
    EXPECT_EQ(pauseClicks, 0);
    // Hidden again so that the next panel has to stop the taps by itself.
    Find(shown)->SetActive(false);
  }
}

TEST_F(ScenePanelsTest, LightKeysPressTheCitysLightButtons) {
  Load({"scenes/day/controls.json"}, R"({"name": "Cars"}, {"name": "TrafficLanes"})");
  // Null when either the object or its PressingButton is missing, so the asserts below cover both.
  auto button = [&](const char* name) {
    GameObject* o = Find(std::string("/DrivingControls/") + name);
    return o ? o->GetComponent<PressingButton>() : nullptr;
  };
  ASSERT_NE(button("Left Indicator Button"), nullptr);
  ASSERT_NE(button("Hazard Lights"), nullptr);
  engine.Tick(1.f / 60);
  DriveControls controls;
  struct Case {
    const char* key;
    const char* button;
  };
  // The buttons toggle: the first Apply with a key switches its light on and the second switches
  // it off. Each case therefore ends with its button released before the next key is tried.
  for (Case c : {Case{"Z", "Left Indicator Button"}, Case{"X", "Right Indicator Button"}, Case{"F", "Hazard Lights"}}) {
    SCOPED_TRACE(c.key);
    controls.Apply(engine, DriveControls::FromKeys({c.key}, {c.key}));
    EXPECT_TRUE(button(c.button)->pressed);
    EXPECT_TRUE(button(c.button)->checkOn);
    controls.Apply(engine, DriveControls::FromKeys({c.key}, {c.key}));
    EXPECT_FALSE(button(c.button)->pressed);
  }
}

}  // namespace
