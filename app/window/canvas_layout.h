#pragma once
// Where every widget of the active canvases sits, in draw order. Canvas units are
// 1920 × 1080 with y up (the scene data's convention); a window wider than 16:9 (a phone
// in landscape) widens the canvas to its own shape at the same 1080 height, so what is
// anchored to a side or a corner goes with it and what is centred stays centred.
// Letterbox maps canvas units to window pixels (y down).
#include <functional>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

class Engine;
class GameObject;
class Text;

// How tall a text's lines are when wrapped at `width`, both in canvas units.
using TextMeasure = std::function<float(const Text& text, float width)>;

struct CanvasRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // canvas units, y up
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool Contains(Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  CanvasRect Intersect(const CanvasRect& o) const;
};

struct WidgetNode {
  GameObject* object = nullptr;
  CanvasRect rect;
  CanvasRect clip;           // scroll views above it cut it to their area
  float alpha = 1;           // product of the canvas groups above it, itself included
  bool interactable = true;  // no canvas group above it has interactable = false
  bool raycastable = true;   // no canvas group above it has blocksRaycasts = false
  int parent = -1;           // index of the nearest widget above it in the list
};

class CanvasLayout {
 public:
  static constexpr float kWidth = 1920, kHeight = 1080;
  // Canvases by sortingOrder (ties in hierarchy order), each canvas's active subtree in
  // sibling order, so later nodes draw over earlier ones.
  // Texts with a ContentSizeFitter take the height `measure` gives (without one, a line
  // per line break).
  // `width` is the canvas's width in canvas units (Letterbox::canvasWidth for a window).
  static std::vector<WidgetNode> Build(Engine& engine, const TextMeasure& measure = {}, float width = kWidth);
  // The rectangle an object gives inside `parent`: its RectTransform's, the parent's own for
  // a grouping object without one, the default RectTransform's for a widget without one.
  static CanvasRect Place(const GameObject& object, const CanvasRect& parent);
  // A line break per line, each as tall as the text's font size and its spacing.
  static float LineCountHeight(const Text& text);
  static constexpr float kLineSpacing = 1.15f;  // line height as a multiple of the font size
};

// The window's area the canvas fills: the whole width of a window wider than 16:9, whose
// canvas is widened to match; else the largest 16:9 area, with bars above and below.
class Letterbox {
 public:
  Letterbox(int windowWidth, int windowHeight);
  float x = 0, y = 0, width = 0, height = 0;  // window pixels from top-left
  float scale() const { return height / CanvasLayout::kHeight; }
  // The canvas's width in canvas units: 1920, or more in a wide window.
  float canvasWidth() const { return width / scale(); }
  // Canvas units (y up) ↔ window pixels (y down).
  Vector2 ToWindow(Vector2 canvas) const;
  Vector2 ToCanvas(Vector2 window) const;
};

}  // namespace trelvona
