// Where widgets land on the canvas and in the window, and what they inherit.
#include <gtest/gtest.h>

#include "app/window/canvas_layout.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/vertical_layout_group.h"

using namespace trelvona;

namespace {

RectTransform* Rect(GameObject* o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos, Vector2 size,
                    Vector2 pivot = {0.5f, 0.5f}) {
  auto* r = o->AddComponent<RectTransform>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  r->pivot = pivot;
  return r;
}

const WidgetNode* NodeOf(const std::vector<WidgetNode>& layout, GameObject* o) {
  for (auto& n : layout)
    if (n.object == o) return &n;
  return nullptr;
}

}  // namespace

TEST(CanvasLayout, CentredAnchorPlacesBySizeAndOffset) {
  Engine engine;
  auto* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto* title = engine.CreateObject("Title", canvas);
  Rect(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 380}, {1200, 160});
  auto layout = CanvasLayout::Build(engine);
  const WidgetNode* n = NodeOf(layout, title);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->rect.x0, 960 - 600);
  EXPECT_FLOAT_EQ(n->rect.x1, 960 + 600);
  EXPECT_FLOAT_EQ(n->rect.y0, 540 + 380 - 80);
  EXPECT_FLOAT_EQ(n->rect.y1, 540 + 380 + 80);
}

TEST(CanvasLayout, CornerAnchorsStretchAndPivotFollowTheParent) {
  Engine engine;
  auto* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  // Top-left corner anchor, as the city's menu button uses.
  auto* button = engine.CreateObject("MenuButton", canvas);
  Rect(button, {0, 1}, {0, 1}, {160, -80}, {260, 100});
  // Stretched over its parent with a 10-unit inset, pivot at the bottom-left.
  auto* inner = engine.CreateObject("Inner", button);
  Rect(inner, {0, 0}, {1, 1}, {10, 10}, {-20, -20}, {0, 0});
  auto layout = CanvasLayout::Build(engine);
  const WidgetNode* b = NodeOf(layout, button);
  const WidgetNode* i = NodeOf(layout, inner);
  ASSERT_TRUE(b && i);
  EXPECT_FLOAT_EQ(b->rect.x0, 160 - 130);
  EXPECT_FLOAT_EQ(b->rect.y1, 1080 - 80 + 50);
  EXPECT_FLOAT_EQ(i->rect.x0, b->rect.x0 + 10);
  EXPECT_FLOAT_EQ(i->rect.x1, b->rect.x1 - 10);
  EXPECT_FLOAT_EQ(i->rect.y0, b->rect.y0 + 10);
  EXPECT_FLOAT_EQ(i->rect.y1, b->rect.y1 - 10);
  EXPECT_EQ(i->parent, b - layout.data());
}

TEST(CanvasLayout, WidgetsWithoutRectTransformTakeTheDefaultRectNotTheirParents) {
  Engine engine;
  auto* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  // A grouping object without a RectTransform, as the city's sensor display uses.
  auto* group = engine.CreateObject("Sensors", canvas);
  auto* lamp = engine.CreateObject("Lamp", group);
  lamp->AddComponent<Image>();
  auto* button = engine.CreateObject("FullScreenButton", canvas);
  button->AddComponent<Button>();
  auto* placed = engine.CreateObject("Placed", group);
  Rect(placed, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto layout = CanvasLayout::Build(engine);
  const WidgetNode* g = NodeOf(layout, group);
  const WidgetNode* l = NodeOf(layout, lamp);
  const WidgetNode* b = NodeOf(layout, button);
  const WidgetNode* p = NodeOf(layout, placed);
  ASSERT_TRUE(g && l && b && p);
  // The group hands its children the whole canvas...
  EXPECT_FLOAT_EQ(p->rect.width(), 1920);
  EXPECT_FLOAT_EQ(p->rect.height(), 1080);
  EXPECT_FLOAT_EQ(g->rect.width(), 1920);
  // ...but the bare image and button are 100 × 100 at the centre, not full-screen.
  for (const WidgetNode* n : {l, b}) {
    EXPECT_FLOAT_EQ(n->rect.x0, 910);
    EXPECT_FLOAT_EQ(n->rect.x1, 1010);
    EXPECT_FLOAT_EQ(n->rect.y0, 490);
    EXPECT_FLOAT_EQ(n->rect.y1, 590);
  }
}

// A list of lines made at run time all at the same spot comes out stacked from the top of
// its content area; a hidden line takes no room, and each line keeps its own height and
// horizontal place.
TEST(CanvasLayout, VerticalLayoutGroupStacksActiveChildrenFromTheTop) {
  Engine engine;
  auto* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto* list = engine.CreateObject("List", canvas);
  Rect(list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 600});  // top edge at y 840
  auto* group = list->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->paddingTop = 20;
  struct Line {
    const char* name;
    float height, x;
    bool active;
  };
  const Line lines[] = {{"A", 90, 0, true}, {"Hidden", 90, 0, false}, {"B", 50, 100, true}, {"C", 90, 0, true}};
  std::vector<GameObject*> made;
  for (const Line& l : lines) {
    auto* o = engine.CreateObject(l.name, list);
    Rect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {l.x, 0}, {800, l.height});
    o->SetActive(l.active);
    made.push_back(o);
  }
  engine.Tick(1.f / 60);
  auto layout = CanvasLayout::Build(engine);
  struct Want {
    int line;
    float x0, y1, y0;
  };
  // 840 - 20 = 820 for the first top; each next top is the last bottom less the spacing.
  for (const Want& w : {Want{0, 560, 820, 730}, Want{2, 660, 720, 670}, Want{3, 560, 660, 570}}) {
    const WidgetNode* n = NodeOf(layout, made[static_cast<size_t>(w.line)]);
    ASSERT_NE(n, nullptr) << lines[w.line].name;
    EXPECT_FLOAT_EQ(n->rect.x0, w.x0) << lines[w.line].name;
    EXPECT_FLOAT_EQ(n->rect.y1, w.y1) << lines[w.line].name;
    EXPECT_FLOAT_EQ(n->rect.y0, w.y0) << lines[w.line].name;
  }
  // A line added during a frame is in place by the end of that frame.
  auto* late = engine.CreateObject("D", list);
  Rect(late, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 90});
  engine.Tick(1.f / 60);
  layout = CanvasLayout::Build(engine);
  const WidgetNode* n = NodeOf(layout, late);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->rect.y1, 560);
}

TEST(CanvasLayout, CanvasesDrawBySortingOrderAndSkipInactiveSubtrees) {
  Engine engine;
  auto* top = engine.CreateObject("Loading");
  top->AddComponent<Canvas>()->sortingOrder = 100;
  auto* low = engine.CreateObject("Hud");
  low->AddComponent<Canvas>();
  auto* hidden = engine.CreateObject("Hidden", low);
  engine.CreateObject("UnderHidden", hidden);
  hidden->SetActive(false);
  auto layout = CanvasLayout::Build(engine);
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[0].object, low);
  EXPECT_EQ(layout[1].object, top);
}

TEST(CanvasLayout, CanvasGroupsMultiplyAlphaAndPassOnTheirBlocking) {
  Engine engine;
  auto* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto* panel = engine.CreateObject("Panel", canvas);
  auto* g = panel->AddComponent<CanvasGroup>();
  g->alpha = 0.5f;
  g->interactable = false;
  auto* inner = engine.CreateObject("Inner", panel);
  auto* g2 = inner->AddComponent<CanvasGroup>();
  g2->alpha = 0.5f;
  g2->blocksRaycasts = false;
  auto* leaf = engine.CreateObject("Leaf", inner);
  auto layout = CanvasLayout::Build(engine);
  const WidgetNode* n = NodeOf(layout, leaf);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->alpha, 0.25f);
  EXPECT_FALSE(n->interactable);
  EXPECT_FALSE(n->raycastable);
  EXPECT_TRUE(NodeOf(layout, panel)->raycastable);
}

TEST(Letterbox, KeepsSixteenByNineOrWidensTheCanvasToAWiderWindow) {
  Letterbox wide(1280, 720);
  EXPECT_FLOAT_EQ(wide.x, 0);
  EXPECT_FLOAT_EQ(wide.scale(), 1280.f / 1920.f);
  // A square window gets bars above and below.
  Letterbox square(1000, 1000);
  EXPECT_FLOAT_EQ(square.width, 1000);
  EXPECT_FLOAT_EQ(square.height, 562.5f);
  EXPECT_FLOAT_EQ(square.y, (1000 - 562.5f) / 2);
  // Canvas top-left is the letterbox's top-left; the round trip is exact.
  Vector2 w = square.ToWindow({0, 1080});
  EXPECT_FLOAT_EQ(w.x, 0);
  EXPECT_FLOAT_EQ(w.y, square.y);
  Vector2 back = square.ToCanvas(square.ToWindow({300, 200}));
  EXPECT_NEAR(back.x, 300, 1e-3);
  EXPECT_NEAR(back.y, 200, 1e-3);
  // A wider window is filled edge to edge by a canvas widened to its shape, 1080 units
  // tall as ever: a 2400x1080 phone's canvas is 2400 units wide.
  Letterbox banner(3000, 720);
  EXPECT_FLOAT_EQ(banner.height, 720);
  EXPECT_FLOAT_EQ(banner.x, 0);
  EXPECT_FLOAT_EQ(banner.width, 3000);
  EXPECT_FLOAT_EQ(banner.canvasWidth(), 4500);
  EXPECT_FLOAT_EQ(Letterbox(2400, 1080).canvasWidth(), 2400);
  EXPECT_FLOAT_EQ(wide.canvasWidth(), 1920);
  EXPECT_FLOAT_EQ(square.canvasWidth(), 1920);
  Vector2 right = banner.ToWindow({4500, 0});
  EXPECT_FLOAT_EQ(right.x, 3000);
  EXPECT_FLOAT_EQ(right.y, 720);
}
