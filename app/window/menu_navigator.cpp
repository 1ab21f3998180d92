#include "app/window/menu_navigator.h"

#include <imgui.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/window/canvas_pointer.h"
#include "app/window/widget_ops.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/selectable.h"
#include "platform/engine/ui/slider.h"

namespace trelvona {

namespace {

const char* const kMainMenu = "MainMenuPanel";

// What of the widget shows, inside the scroll views above it.
CanvasRect Seen(const WidgetNode& n) { return n.rect.Intersect(n.clip); }

Vector2 Middle(const CanvasRect& r) { return {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f}; }

// Controls a press does something to; a slider is dragged, not pressed.
bool Usable(const WidgetNode& n) {
  if (n.alpha <= 0.05f || !n.interactable || !n.raycastable) return false;
  for (auto& c : n.object->components()) {
    auto* s = dynamic_cast<Selectable*>(c.get());
    if (s && !dynamic_cast<Slider*>(s) && s->CanReceiveInput()) return true;
  }
  return false;
}

// The scroll view the node lies in, when that view is itself on screen and in reach.
int ShownScrollView(const std::vector<WidgetNode>& layout, int node) {
  for (int i = layout[static_cast<size_t>(node)].parent; i >= 0; i = layout[static_cast<size_t>(i)].parent) {
    const WidgetNode& v = layout[static_cast<size_t>(i)];
    auto* scroll = v.object->GetComponent<ScrollRect>();
    if (!scroll || !scroll->enabled()) continue;
    CanvasRect r = Seen(v);
    return r.width() >= 1 && r.height() >= 1 && CanvasPointer::Reaches(layout, v.object) ? i : -1;
  }
  return -1;
}

// What a back key may press, most wanted first: what closes the panel or dialog on top
// (the pause panel's resume among them), then a screen's way out to the main menu, then
// the pause button of a drive. -1: not a way back. The buttons are known by their names in
// the scenes and by the calls their clicks make, so what going back does stays theirs.
int BackRank(GameObject& o) {
  static const char* const kCloses[] = {"BackButton", "MapBackButton", "CloseButton", "Close", "OkButton"};
  for (const char* name : kCloses)
    if (o.name() == name) return 0;
  auto* button = o.GetComponent<Button>();
  auto calls = [button](const char* method) {
    if (button)
      for (auto& call : button->onClick.calls)
        if (call.method == method) return true;
    return false;
  };
  if (calls("Resume")) return 0;
  for (auto& c : o.components())
    if (std::strcmp(c->TypeName(), "MenuButton") == 0 && c->enabled())
      if (GameObject* next = WidgetOps::ObjectField(c.get(), "nextMenu"); next && next->name() == kMainMenu) return 1;
  if (calls("Pause")) return 2;
  return -1;
}

}  // namespace

bool MenuNavigator::Navigating(const std::vector<WidgetNode>& layout) {
  for (auto& n : layout)
    if (WidgetOps::InputWidgetOn(n.object) && n.alpha > 0.05f && CanvasPointer::Reaches(layout, n.object)) return false;
  return true;
}

std::vector<int> MenuNavigator::Controls(const std::vector<WidgetNode>& layout) {
  std::vector<int> out;
  for (size_t i = 0; i < layout.size(); ++i) {
    const WidgetNode& n = layout[i];
    if (!Usable(n)) continue;
    CanvasRect r = Seen(n);
    bool onScreen = r.width() >= 1 && r.height() >= 1;
    // A list entry scrolled out of its view still takes the focus: the view follows it.
    if ((onScreen && CanvasPointer::Reaches(layout, n.object)) ||
        (!onScreen && ShownScrollView(layout, static_cast<int>(i)) >= 0))
      out.push_back(static_cast<int>(i));
  }
  return out;
}

int MenuNavigator::BackControl(const std::vector<WidgetNode>& layout) {
  int best = -1, bestRank = std::numeric_limits<int>::max();
  for (size_t i = 0; i < layout.size(); ++i) {
    const WidgetNode& n = layout[i];
    int rank = BackRank(*n.object);
    // Of two equal ways back, the later one draws over the other: a dialog over its panel.
    if (rank < 0 || rank > bestRank || !Usable(n)) continue;
    CanvasRect r = Seen(n);
    if (r.width() < 1 || r.height() < 1 || !CanvasPointer::Reaches(layout, n.object)) continue;
    best = static_cast<int>(i), bestRank = rank;
  }
  return best;
}

MenuNavigator::Way MenuNavigator::WayOf(const std::set<std::string>& keys, const std::set<std::string>& pad) {
  auto any = [&](const char* key, const char* button) { return keys.count(key) || pad.count(button); };
  if (any("Up", "dpup")) return Way::Up;
  if (any("Down", "dpdown")) return Way::Down;
  if (any("Left", "dpleft")) return Way::Left;
  if (any("Right", "dpright")) return Way::Right;
  return Way::None;
}

int MenuNavigator::Find(const std::vector<WidgetNode>& layout) const {
  if (!focus_) return -1;
  for (int i : Controls(layout))
    if (layout[static_cast<size_t>(i)].object == focus_.get()) return i;
  return -1;
}

GameObject* MenuNavigator::focused(const std::vector<WidgetNode>& layout) const {
  int i = Find(layout);
  return i < 0 ? nullptr : layout[static_cast<size_t>(i)].object;
}

// The control the way leads to: ahead of the focus in that direction, the closest by the
// distance along the way plus twice the distance across it, so a control in line wins
// over a nearer one off to the side.
int MenuNavigator::Nearest(const std::vector<WidgetNode>& layout, const std::vector<int>& controls, int from, Way way) {
  Vector2 at = Middle(layout[static_cast<size_t>(from)].rect);
  int best = -1;
  float bestScore = std::numeric_limits<float>::max();
  for (int i : controls) {
    if (i == from) continue;
    Vector2 d = Middle(layout[static_cast<size_t>(i)].rect) - at;
    float along = way == Way::Up ? d.y : way == Way::Down ? -d.y : way == Way::Right ? d.x : -d.x;
    float across = way == Way::Up || way == Way::Down ? std::fabs(d.x) : std::fabs(d.y);
    if (along < 1) continue;
    float score = along + 2 * across;
    if (score < bestScore) bestScore = score, best = i;
  }
  return best;
}

bool MenuNavigator::Step(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout,
                         const std::set<std::string>& keysPressed, const std::set<std::string>& padPressed) {
  if (pointer.editing()) return false;
  const bool navigating = Navigating(layout);
  if (keysPressed.count("Escape") || (navigating && padPressed.count("b"))) {
    int back = BackControl(layout);
    if (back >= 0) Click(engine, pointer, layout, back);
    return back >= 0;
  }
  if (!navigating) return false;
  Way way = WayOf(keysPressed, padPressed);
  bool press = keysPressed.count("Return") || keysPressed.count("Keypad Enter") || keysPressed.count("Space") ||
               padPressed.count("a");
  if (way == Way::None && !press) return false;
  std::vector<int> controls = Controls(layout);
  if (controls.empty()) return false;
  int at = Find(layout);
  if (at < 0) {
    // The first key only shows where the focus starts: the top-left control.
    int first = controls.front();
    for (int i : controls) {
      const CanvasRect a = Seen(layout[static_cast<size_t>(i)]), b = Seen(layout[static_cast<size_t>(first)]);
      if (a.y1 > b.y1 + 1 || (std::fabs(a.y1 - b.y1) <= 1 && a.x0 < b.x0)) first = i;
    }
    focus_ = layout[static_cast<size_t>(first)].object;
    return true;
  }
  if (way != Way::None) {
    if (int next = Nearest(layout, controls, at, way); next >= 0) {
      focus_ = layout[static_cast<size_t>(next)].object;
      ScrollIntoView(engine, pointer, layout, next);
    }
    return true;
  }
  Click(engine, pointer, layout, at);
  return true;
}

// Pressed as a click in its middle, so buttons, toggles and fields all do what a tap does.
void MenuNavigator::Click(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout, int node) {
  Vector2 middle = Middle(Seen(layout[static_cast<size_t>(node)]));
  pointer.Down(engine, layout, CanvasPointer::kMouse, middle);
  pointer.Up(engine, layout, CanvasPointer::kMouse, middle);
}

// A focused entry of a scrolled list is brought into its view, as the wheel would.
void MenuNavigator::ScrollIntoView(Engine& engine, CanvasPointer& pointer, const std::vector<WidgetNode>& layout,
                                   int node) {
  int view = ShownScrollView(layout, node);
  if (view < 0) return;
  const CanvasRect& r = layout[static_cast<size_t>(node)].rect;
  CanvasRect v = Seen(layout[static_cast<size_t>(view)]);
  constexpr float kNotch = 60;  // canvas units the wheel scrolls a notch
  float notches = 0;
  if (r.y0 < v.y0)
    notches = -std::ceil((v.y0 - r.y0) / kNotch);
  else if (r.y1 > v.y1)
    notches = std::ceil((r.y1 - v.y1) / kNotch);
  if (notches != 0) pointer.Wheel(engine, layout, Middle(v), notches);
}

void MenuNavigator::DrawFocus(ImDrawList& draw, const Letterbox& box, const std::vector<WidgetNode>& layout) const {
  int i = Find(layout);
  if (i < 0 || !Navigating(layout)) return;
  CanvasRect r = Seen(layout[static_cast<size_t>(i)]);
  Vector2 a = box.ToWindow({r.x0, r.y1}), b = box.ToWindow({r.x1, r.y0});
  float w = std::max(2.f, 6 * box.scale());
  draw.AddRect({a.x - w / 2, a.y - w / 2}, {b.x + w / 2, b.y + w / 2}, IM_COL32(255, 196, 0, 255), 0, 0, w);
}

}  // namespace trelvona
