// The sprite list the window draws pictures from, and the texts it says the canvases show.
#include "app/window/sprite_atlas.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/window/canvas_layout.h"
#include "app/window/canvas_painter.h"
#include "game/challenges/checkpoint_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/text.h"

using namespace trelvona;

TEST(SpriteAtlas, TheShippedListHasAPictureForEveryArrowTheCheckpointRuleShows) {
  SpriteAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.Load(std::string(TRELVONA_CONTENT_DIR) + "/" + SpriteAtlas::kManifest, error)) << error;
  // The rule names these in code, so no scene shows the content check all of them.
  for (int degrees = 0; degrees < 360; degrees += 5) {
    float radians = static_cast<float>(degrees) * 3.14159265f / 180;
    std::string name = "gate_arrow_" + std::to_string(CheckpointSystem::ArrowFor(std::cos(radians), std::sin(radians)));
    const SpriteAtlas::Picture* p = atlas.Find(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_FALSE(p->glyphs.empty()) << name;
  }
  // The camouflage swatches are their patterns' textures, drawn whole.
  for (int n = 1; n <= 4; ++n) {
    std::string name = "camouflage_" + std::to_string(n);
    const SpriteAtlas::Picture* p = atlas.Find(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->texture, name);
    EXPECT_TRUE(p->glyphs.empty()) << name;
  }
  // Every glyph goes into the font atlas's ranges, as pairs ending in 0.
  auto ranges = atlas.GlyphRanges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.back(), 0);
  EXPECT_EQ(ranges.size() % 2, 1u);
}

TEST(SpriteAtlas, AListThatCannotBeReadSaysWhichFileAndLeavesNoPictures) {
  std::string path = ::testing::TempDir() + "/sprites.json";
  for (const char* text :
       {"", "{\"sprites\": 3}", "[1, 2", "{\"sprites\": {\"lock\": {\"glyphs\": [{\"code\": \"lock\"}]}}}",
        "{\"sprites\": {\"camo\": {\"texture\": 7}}}"}) {
    std::ofstream(path) << text;
    SpriteAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.Load(path, error)) << text;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_TRUE(atlas.Names().empty());
  }
  SpriteAtlas atlas;
  std::string error;
  EXPECT_FALSE(atlas.Load(path + ".missing", error));
}

TEST(CanvasPainter, ShownTextsLeaveOutFadedAndScrolledAwayLabels) {
  Engine engine;
  auto* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto label = [&](const char* name, const char* text, GameObject* parent, Vector2 at) {
    auto* o = engine.CreateObject(name, parent);
    auto* r = o->AddComponent<RectTransform>();
    r->anchoredPosition = at;
    r->sizeDelta = {200, 80};
    o->AddComponent<Text>()->text = text;
    return o;
  };
  label("Shown", "PLAY", canvas, {0, 0});
  label("Empty", "", canvas, {0, 100});
  auto* faded = engine.CreateObject("Faded", canvas);
  faded->AddComponent<CanvasGroup>()->alpha = 0;
  label("Hidden", "SECRET", faded, {0, 0});
  // A view 300 wide with one label inside it and one far to its right.
  auto* view = engine.CreateObject("View", canvas);
  auto* vr = view->AddComponent<RectTransform>();
  vr->sizeDelta = {300, 100};
  view->AddComponent<ScrollRect>();
  label("InView", "TILE 1", view, {0, 0});
  label("OutOfView", "TILE 9", view, {900, 0});
  EXPECT_EQ(CanvasPainter::ShownTexts(CanvasLayout::Build(engine)), (std::vector<std::string>{"PLAY", "TILE 1"}));
}
