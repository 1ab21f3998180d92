// The driving HUD of every mode, and the missions list, as the shipped scenes lay them out
// on the canvas the window draws at 1280x720 and at 2400x1080 (a phone in landscape, whose
// canvas is wider): no control lies on another, where a thumb meant for one would press
// both, no text runs past the edge of the screen, and the driving controls reach out to
// both sides of the screen, with no empty bands beside them. And the garage's buy buttons
// under the tiles they buy from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/window/canvas_layout.h"
#include "app/window/widget_ops.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/selectable.h"
#include "platform/engine/ui/text.h"
#include "tests/window/shipped_game.h"

using namespace trelvona;

namespace {

struct Mode {
  const char* name;
  std::vector<std::string> lines;
  bool hud = true;  // the driving controls are on screen
};

std::vector<Mode> Modes() {
  auto level = [](const char* mode, const char* key, const char* scene) {
    return std::vector<std::string>{std::string("key set secure GameMode string ") + mode,
                                    std::string("key set secure ") + key + " int 0", std::string("scene ") + scene,
                                    "run 1"};
  };
  return {
      {"parking", level("Parking", "ParkingLevelID", "1")},
      {"drift", level("Drift", "DriftLevelID", "1")},
      {"checkpoint", level("Checkpoint", "CheckpointLevelID", "1")},
      {"parkour", level("Parkour", "ParkourLevelID", "1")},
      {"free drive", {"key set secure GameMode string FreeDrive", "scene 1", "run 1"}},
      {"free drive at night", {"key set secure GameMode string FreeDriveNight", "scene 2", "run 1"}},
      {"parking event start panel",
       {"key set secure GameMode string FreeDrive", "scene 1", "run 1",
        "place @GameModeController.playerCar /Events/ParkingEventZone", "run 0.5",
        "expect /ChallengesCanvas/ParkingEventUI.activeSelf == true"}},
      {"parkour event start panel at night",
       {"key set secure GameMode string FreeDriveNight", "scene 2", "run 1",
        "place @GameModeController.playerCar /Events/ParkourEventZone", "run 0.5",
        "expect /ChallengesCanvas/ParkourEventUI.activeSelf == true"}},
      {"free drive's full-screen map",
       {"key set secure GameMode string FreeDrive", "scene 1", "run 1",
        "press /ChallengesCanvas/Minimap/FullScreenButton",
        "expect /ChallengesCanvas/MinimapFullScreen.activeSelf == true"}},
      {"test drive",
       {"key set secure TestDriveCar string Korvan", "key set secure GameMode string TestDrive", "scene 1", "run 1"}},
      {"online room",
       {"net host", "key set secure PlayerName string Hosta", "scene 0", "press /MenuCanvas/MainMenuPanel/OnlineButton",
        "run 3", "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
        "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" Meet",
        "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\"", "run 7", "expect $scene.buildIndex == 1"}},
      {"online room's full-screen map",
       {"net host", "key set secure PlayerName string Hosta", "scene 0", "press /MenuCanvas/MainMenuPanel/OnlineButton",
        "run 3", "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
        "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" Meet",
        "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\"", "run 7", "expect $scene.buildIndex == 1",
        "press /MultiplayerHUD/FullScreenMapButton", "expect /ChallengesCanvas/MinimapFullScreen.activeSelf == true"}},
      {"missions", {"press /MenuCanvas/MainMenuPanel/MissionsButton", "run 0.5"}, false},
      {"garage spoilers",
       {"press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5",
        "press /GarageCanvas/CustomizationButtons/SpoilerButton", "run 0.3",
        "press /GarageCanvas/Customization/SpoilerPanel/SpoilersContent/Spoiler2"},
       false},
      {"garage paint",
       {"press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5",
        "press /GarageCanvas/CustomizationButtons/ColorButton", "run 0.3",
        "press /GarageCanvas/Customization/ColorPanel/ScrollView/Lists/Normal/Purple"},
       false},
      {"garage camouflage",
       {"press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5",
        "press /GarageCanvas/CustomizationButtons/ColorButton", "run 0.3",
        "press /GarageCanvas/Customization/ColorPanel/Tabs/CamouflageTab",
        "press \"/GarageCanvas/Customization/ColorPanel/ScrollView/Lists/Camouflage/Camouflage (4)\""},
       false},
      {"garage wheels",
       {"key set secure WheelMission int 10", "press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5",
        "press /GarageCanvas/CustomizationButtons/WheelButton", "run 0.3",
        "press /GarageCanvas/Customization/WheelPanel/Rims/List/Gold"},
       false},
  };
}

// What of the widget shows: its rectangle inside the scroll views above it, when it is drawn at all.
bool Seen(const WidgetNode& n, CanvasRect& out) {
  if (n.alpha <= 0.01f) return false;
  out = n.rect.Intersect(n.clip);
  return out.width() > 0.5f && out.height() > 0.5f;
}

bool IsControl(const WidgetNode& n) {
  if (!n.raycastable) return false;
  for (auto& c : n.object->components()) {
    if (!c->enabled()) continue;
    if (dynamic_cast<Selectable*>(c.get()) || WidgetOps::IsInputWidget(c.get())) return true;
  }
  return false;
}

// Two buttons bound to the same calls are one control drawn twice (a click area over a
// picture that is a button of its own): whichever takes the press does the same.
bool SameAction(const GameObject* a, const GameObject* b) {
  auto* x = a->GetComponent<Button>();
  auto* y = b->GetComponent<Button>();
  if (!x || !y || x->onClick.calls.empty() || x->onClick.calls.size() != y->onClick.calls.size()) return false;
  for (size_t i = 0; i < x->onClick.calls.size(); ++i) {
    const PersistentCall &p = x->onClick.calls[i], &q = y->onClick.calls[i];
    if (p.target.get() != q.target.get() || p.component != q.component || p.method != q.method) return false;
  }
  return true;
}

bool Inside(const std::vector<WidgetNode>& layout, int node, int ancestor) {
  for (int i = node; i >= 0; i = layout[static_cast<size_t>(i)].parent)
    if (i == ancestor) return true;
  return false;
}

struct Screen {
  const char* name;
  float width;  // of its canvas
};

// What of the layout a player can press or read runs off the screen, and which controls lie
// on or against each other.
void ExpectLaidOut(const std::vector<WidgetNode>& layout, const CanvasRect& screen) {
  constexpr float kSlack = 2;  // canvas units
  // Controls keep a margin apart: 12 units is 8 pixels at 1280x720.
  constexpr float kGap = 12;
  std::vector<int> controls;
  for (size_t i = 0; i < layout.size(); ++i) {
    CanvasRect r;
    if (!Seen(layout[i], r)) continue;
    const std::string path = layout[i].object->Path();
    if (IsControl(layout[i])) controls.push_back(static_cast<int>(i));
    auto* text = layout[i].object->GetComponent<Text>();
    // The clip stops at the screen: a widget beyond an edge that no scroll view cuts
    // off short of it is cut by the screen's edge itself.
    const CanvasRect& w = layout[i].rect;
    const CanvasRect& c = layout[i].clip;
    bool cut = (w.x0 < -kSlack && c.x0 <= 0) || (w.y0 < -kSlack && c.y0 <= 0) ||
               (w.x1 > screen.x1 + kSlack && c.x1 >= screen.x1) || (w.y1 > screen.y1 + kSlack && c.y1 >= screen.y1);
    if (IsControl(layout[i]) || (text && text->enabled() && !text->text.empty())) {
      EXPECT_FALSE(cut) << path << " runs off the screen: " << w.x0 << " " << w.y0 << " " << w.x1 << " " << w.y1;
    }
  }
  for (size_t a = 0; a < controls.size(); ++a)
    for (size_t b = a + 1; b < controls.size(); ++b) {
      int i = controls[a], j = controls[b];
      const GameObject *oi = layout[static_cast<size_t>(i)].object, *oj = layout[static_cast<size_t>(j)].object;
      if (Inside(layout, i, j) || Inside(layout, j, i) || SameAction(oi, oj)) continue;
      CanvasRect ri, rj;
      Seen(layout[static_cast<size_t>(i)], ri);
      Seen(layout[static_cast<size_t>(j)], rj);
      CanvasRect near{ri.x0 - kGap, ri.y0 - kGap, ri.x1 + kGap, ri.y1 + kGap};
      CanvasRect both = near.Intersect(rj);
      EXPECT_FALSE(both.width() > 0.5f && both.height() > 0.5f)
          << layout[static_cast<size_t>(i)].object->Path() << " lies on or against "
          << layout[static_cast<size_t>(j)].object->Path();
    }
}

// The corner controls keep to the corners: the leftmost and the rightmost control each lie
// within a thumb's margin of their side, however wide the screen.
void ExpectEdgeToEdge(const std::vector<WidgetNode>& layout, const CanvasRect& screen) {
  constexpr float kMargin = 80;  // canvas units
  float left = screen.x1, right = screen.x0;
  for (auto& n : layout) {
    CanvasRect r;
    if (!Seen(n, r) || !IsControl(n)) continue;
    left = std::min(left, r.x0);
    right = std::max(right, r.x1);
  }
  EXPECT_LE(left - screen.x0, kMargin) << "no control near the left edge";
  EXPECT_LE(screen.x1 - right, kMargin) << "no control near the right edge";
}

}  // namespace

TEST(HudLayout, EveryModesControlsLieApartAndItsTextsStayOnScreen) {
  const Screen screens[] = {{"1280x720", Letterbox(1280, 720).canvasWidth()},
                            {"2400x1080", Letterbox(2400, 1080).canvasWidth()}};
  for (const Mode& mode : Modes()) {
    SCOPED_TRACE(mode.name);
    ShippedGame game("hud");
    ASSERT_TRUE(game.error().empty()) << game.error();
    bool ready = game.Line("scene 0");  // the game starts in the menu, as the window does
    for (auto& line : mode.lines) ready = ready && game.Line(line);
    if (!ready) continue;
    for (const Screen& s : screens) {
      SCOPED_TRACE(s.name);
      const CanvasRect screen{0, 0, s.width, CanvasLayout::kHeight};
      auto layout = CanvasLayout::Build(game.engine(), {}, s.width);
      ExpectLaidOut(layout, screen);
      if (mode.hud) ExpectEdgeToEdge(layout, screen);
    }
  }
}

// The garage's rim, neon and spoiler panels: the price and the buy button stand centred
// under the row of tiles they buy from, not off to one side of it.
TEST(GarageLayout, PriceAndBuyCentreUnderTheTilesTheyBuyFrom) {
  const std::string customization = "/GarageCanvas/Customization/";
  struct Panel {
    const char* name;
    const char* opens;  // the customization button that opens it
    std::string tiles, pick, buy, price;
  };
  const std::string rims = customization + "WheelPanel/Rims/", neon = customization + "WheelPanel/NeonLights/",
                    spoilers = customization + "SpoilerPanel/";
  const Panel panels[] = {
      {"rims", "WheelButton", rims + "List", rims + "List/Gold", rims + "BuyButton", rims + "Price"},
      {"neon", "WheelButton", neon + "List", neon + "List/Blue", neon + "BuyButton", neon + "Price"},
      {"spoilers", "SpoilerButton", spoilers + "SpoilersContent", spoilers + "SpoilersContent/Spoiler2",
       spoilers + "BuyButton", spoilers + "Price"},
  };
  for (const Panel& p : panels) {
    SCOPED_TRACE(p.name);
    ShippedGame game("garage");
    ASSERT_TRUE(game.error().empty()) << game.error();
    bool ready = game.Line("scene 0") && game.Line("key set secure WheelMission int 10") &&
                 game.Line("press /MenuCanvas/MainMenuPanel/GarageButton") && game.Line("run 0.5") &&
                 game.Line(std::string("press /GarageCanvas/CustomizationButtons/") + p.opens) &&
                 game.Line("run 0.3") && game.Line("press " + p.pick) &&
                 game.Line("expect " + p.buy + ".activeSelf == true");
    if (!ready) continue;
    auto layout = CanvasLayout::Build(game.engine());
    GameObject* tiles = game.engine().Find(p.tiles);
    ASSERT_NE(tiles, nullptr);
    float x0 = CanvasLayout::kWidth, x1 = 0, buy = -1, price = -1;
    for (auto& n : layout) {
      float middle = (n.rect.x0 + n.rect.x1) / 2;
      if (n.object->parent() == tiles) x0 = std::min(x0, n.rect.x0), x1 = std::max(x1, n.rect.x1);
      if (n.object->Path() == p.buy) buy = middle;
      if (n.object->Path() == p.price) price = middle;
    }
    ASSERT_LT(x0, x1) << "no tiles laid out";
    EXPECT_NEAR(buy, (x0 + x1) / 2, 1) << "the buy button is off the tiles' middle";
    EXPECT_NEAR(price, (x0 + x1) / 2, 1) << "the price is off the tiles' middle";
  }
}
