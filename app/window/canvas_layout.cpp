/*
 * Flattens the active canvases into a list of widgets with absolute rectangles. Build finds the
 * outermost enabled canvases, sorts them and walks each tree from parent to child, handing down
 * the area, clip, alpha and input flags. Each node is listed before its children, so list order is
 * draw order and a parent's index is lower than its child's. Letterbox then converts between
 * canvas units and window pixels.
 */
#include "app/window/canvas_layout.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/content_size_fitter.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/selectable.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

CanvasRect CanvasRect::Intersect(const CanvasRect& o) const {
  CanvasRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Rectangles that don't meet collapse to zero size instead of a negative one: 0..10 with 20..30
  // gives 20..20.
  if (r.x1 < r.x0) r.x1 = r.x0;
  if (r.y1 < r.y0) r.y1 = r.y0;
  return r;
}

namespace {

bool IsWidget(const GameObject& o) {
  return o.GetComponent<Image>() || o.GetComponent<Text>() || o.GetComponent<Selectable>() ||
         o.GetComponent<ScrollRect>();
}

}  // namespace

CanvasRect CanvasLayout::Place(const GameObject& object, const CanvasRect& parent) {
  const RectTransform* rt = object.GetComponent<RectTransform>();
  if (!rt) {
    // A grouping object passes its parent's area on. A widget gets the engine's default
    // rectangle instead: stretched over its parent, an image would hide the whole scene
    // and a button would take every tap.
    if (!IsWidget(object)) return parent;
    static const RectTransform kDefault;
    rt = &kDefault;
  }
  // The anchors mark out a span of the parent, sizeDelta is added to its size, and the pivot says
  // which point of the result is placed. In a parent 1920 wide, anchors and pivot at 0.5 with
  // sizeDelta 200 give 860..1060, while anchors 0 and 1 with sizeDelta -40 give 20..1900.
  float ax0 = parent.x0 + rt->anchorMin.x * parent.width();
  float ax1 = parent.x0 + rt->anchorMax.x * parent.width();
  float ay0 = parent.y0 + rt->anchorMin.y * parent.height();
  float ay1 = parent.y0 + rt->anchorMax.y * parent.height();
  float w = (ax1 - ax0) + rt->sizeDelta.x;
  float h = (ay1 - ay0) + rt->sizeDelta.y;
  float px = ax0 + (ax1 - ax0) * rt->pivot.x + rt->anchoredPosition.x;
  float py = ay0 + (ay1 - ay0) * rt->pivot.y + rt->anchoredPosition.y;
  CanvasRect r;
  r.x0 = px - rt->pivot.x * w;
  r.y0 = py - rt->pivot.y * h;
  r.x1 = r.x0 + w;
  r.y1 = r.y0 + h;
  return r;
}

float CanvasLayout::LineCountHeight(const Text& text) {
  // Counting starts at one, so an empty text still gets a line. Two lines at font size 20 give 2 ×
  // 20 × 1.15 = 46.
  float lines = 1;
  for (char c : text.text)
    if (c == '\n') ++lines;
  return lines * static_cast<float>(text.fontSize) * kLineSpacing;
}

namespace {

// A fitted text keeps its width and its pivot's place, and takes the height its lines need.
void FitToText(const GameObject& o, CanvasRect& r, const TextMeasure& measure) {
  auto* fitter = o.GetComponent<ContentSizeFitter>();
  auto* text = o.GetComponent<Text>();
  if (!fitter || !fitter->enabled() || !text) return;
  float h = std::max(fitter->minHeight, measure ? measure(*text, r.width()) : CanvasLayout::LineCountHeight(*text));
  auto* rt = o.GetComponent<RectTransform>();
  float pivot = rt ? rt->pivot.y : 0.5f;
  // The pivot's height is worked out from the old rectangle before either edge moves. With y
  // 0..100, pivot 1 and a new height of 40 the result is 60..100, so the top edge stays.
  float py = r.y0 + (r.y1 - r.y0) * pivot;
  r.y0 = py - pivot * h;
  r.y1 = r.y0 + h;
}

// What a node hands to its children. The parent index refers to the output list, and -1 marks a
// canvas root.
struct Inherited {
  CanvasRect rect, clip;
  float alpha = 1;
  bool interactable = true, raycastable = true;
  int parent = -1;
};

// The canvas object itself fills the screen; its own RectTransform, if any, is ignored.
void AddSubtree(GameObject& o, const Inherited& above, std::vector<WidgetNode>& out, const TextMeasure& measure,
                bool canvasRoot = false) {
  // Leaving here drops the whole subtree, so children of an inactive object get no nodes.
  if (!o.activeSelf() || o.destroying()) return;
  WidgetNode n;
  n.object = &o;
  n.rect = canvasRoot ? above.rect : CanvasLayout::Place(o, above.rect);
  if (!canvasRoot) FitToText(o, n.rect, measure);
  n.clip = above.clip;
  n.alpha = above.alpha;
  n.interactable = above.interactable;
  n.raycastable = above.raycastable;
  n.parent = above.parent;
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
    // Alphas multiply down the tree, so a group at 0.5 inside another at 0.5 shows at 0.25. The
    // two flags can only turn from true to false on the way down.
    n.alpha *= std::clamp(g->alpha, 0.f, 1.f);
    n.interactable = n.interactable && g->interactable;
    n.raycastable = n.raycastable && g->blocksRaycasts;
  }
  // The node must be pushed before the children are visited, since its index is handed to them.
  // The list holds a copy, so later changes to n would not reach it.
  out.push_back(n);
  Inherited below{n.rect, n.clip, n.alpha, n.interactable, n.raycastable, static_cast<int>(out.size() - 1)};
  // Only the children are cut to the scroll area; the scroll view itself keeps the clip from
  // above. Nested scroll views narrow it further.
  if (auto* s = o.GetComponent<ScrollRect>(); s && s->enabled()) below.clip = n.clip.Intersect(n.rect);
  for (auto& ch : o.children()) AddSubtree(*ch, below, out, measure);
}

void FindCanvases(GameObject& o, std::vector<std::pair<Canvas*, int>>& found, int& order) {
  if (!o.activeSelf() || o.destroying()) return;
  // A disabled canvas is passed through, so an enabled one below it can still become a root.
  if (auto* c = o.GetComponent<Canvas>(); c && c->enabled()) {
    // A canvas inside another canvas is part of that canvas's tree.
    found.push_back({c, order++});
    return;
  }
  for (auto& ch : o.children()) FindCanvases(*ch, found, order);
}

}  // namespace

std::vector<WidgetNode> CanvasLayout::Build(Engine& engine, const TextMeasure& measure, float width) {
  std::vector<std::pair<Canvas*, int>> canvases;
  int order = 0;
  for (GameObject* root : engine.Roots()) FindCanvases(*root, canvases, order);
  std::stable_sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) {
    return a.first->sortingOrder != b.first->sortingOrder ? a.first->sortingOrder < b.first->sortingOrder
                                                          : a.second < b.second;
  });
  std::vector<WidgetNode> out;
  for (auto& entry : canvases) {
    Canvas* canvas = entry.first;
    Inherited top;
    top.rect = {0, 0, width, kHeight};
    top.clip = top.rect;
    AddSubtree(*canvas->gameObject(), top, out, measure, true);
  }
  return out;
}

// Sizes are raised to at least 1 so the divisions hold for an empty window. A 2400 × 1080 window
// keeps its full height at scale 1 and gives a canvas 2400 wide. A 1000 × 1000 window gives a
// height of 562.5 with bars of 218.75 above and below.
Letterbox::Letterbox(int windowWidth, int windowHeight) {
  float ww = static_cast<float>(std::max(1, windowWidth)), wh = static_cast<float>(std::max(1, windowHeight));
  const float aspect = CanvasLayout::kWidth / CanvasLayout::kHeight;
  // A wider window widens the canvas to its shape; a narrower one keeps 16:9 between bars.
  width = ww;
  height = ww / wh > aspect ? wh : ww / aspect;
  x = (ww - width) * 0.5f;
  y = (wh - height) * 0.5f;
}

Vector2 Letterbox::ToWindow(Vector2 canvas) const {
  // Canvas y is measured from the bottom, so y 1080 lands on the area's top edge. ToCanvas is the
  // exact inverse, and the two must change together.
  return {x + canvas.x * scale(), y + (CanvasLayout::kHeight - canvas.y) * scale()};
}

Vector2 Letterbox::ToCanvas(Vector2 window) const {
  return {(window.x - x) / scale(), CanvasLayout::kHeight - (window.y - y) / scale()};
}

}  // namespace trelvona
