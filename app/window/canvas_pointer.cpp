/*
 * Turns pointer events into widget actions by keeping one Grab per pointer id from Down to Up.
 * Down picks the widget through Find and stores the grab, Move feeds it new positions, and Up
 * takes it out of the map before the widget reacts. A stored grab keeps the rect and node index it
 * was made with, and StillThere checks its component before later use. Text entry outlives its
 * grab: Up on a field starts the edit, TypeText and Backspace change the text held here, and
 * EndEdit hands it to the field.
 */
#include "app/window/canvas_pointer.h"

#include <algorithm>
#include <cmath>

#include "app/window/widget_ops.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/toggle.h"
#include "platform/text/utf8.h"

namespace trelvona {

namespace {

// An enabled image with raycastTarget off does not settle the answer: the loop goes on, so a
// button on the same object still makes it a target.
bool IsTarget(const WidgetNode& n) {
  for (auto& c : n.object->components()) {
    if (c->destroying() || !c->enabled()) continue;
    if (auto* img = dynamic_cast<Image*>(c.get())) {
      if (img->raycastTarget) return true;
    } else if (dynamic_cast<Selectable*>(c.get()) || dynamic_cast<ScrollRect*>(c.get()) ||
               WidgetOps::IsInputWidget(c.get())) {
      return true;
    }
  }
  return false;
}

// Searches from the back because later nodes lie over earlier ones. Nodes with zero alpha and
// points outside a node's clip are passed over, so what lies beneath can be hit; -1 means nothing
// was.
int TopmostTarget(const std::vector<WidgetNode>& layout, Vector2 at) {
  for (int i = static_cast<int>(layout.size()) - 1; i >= 0; --i) {
    const WidgetNode& n = layout[static_cast<size_t>(i)];
    if (n.raycastable && n.alpha > 0 && n.rect.Contains(at) && n.clip.Contains(at) && IsTarget(n)) return i;
  }
  return -1;
}

// Lets go of the focus, if `object` holds it (any widget when `object` is null). A widget
// keeps the focus only while it is being used: a selected one keeps the orbit cameras from
// taking drags, and nothing on a phone stays selected after the finger leaves it.
void Deselect(Engine& engine, GameObject* object) {
  EventSystem* events = engine.eventSystem();
  if (events && (!object || events->currentSelectedGameObject == object)) events->SetSelectedGameObject(nullptr);
}

}  // namespace

bool CanvasPointer::Blocks(const std::vector<WidgetNode>& layout, Vector2 at) { return TopmostTarget(layout, at) >= 0; }

bool CanvasPointer::Reaches(const std::vector<WidgetNode>& layout, const GameObject* widget) {
  int self = -1;
  for (size_t i = 0; i < layout.size(); ++i)
    if (layout[i].object == widget) self = static_cast<int>(i);
  if (self < 0) return true;
  // Tests the visible part, not the whole widget: with x from 0 to 100 and a clip from 50 to 200,
  // the middle is 75. The walk up the parents then accepts a hit on a child as reaching the
  // widget.
  CanvasRect seen = layout[static_cast<size_t>(self)].rect.Intersect(layout[static_cast<size_t>(self)].clip);
  Vector2 middle{(seen.x0 + seen.x1) * 0.5f, (seen.y0 + seen.y1) * 0.5f};
  for (int i = TopmostTarget(layout, middle); i >= 0; i = layout[static_cast<size_t>(i)].parent)
    if (i == self) return true;
  return false;
}

// Climbs from the topmost target to the first node with a component that reacts; on one node the
// component order decides. `out` is written only when the result is true.
bool CanvasPointer::Find(const std::vector<WidgetNode>& layout, Vector2 at, Grab& out) {
  for (int i = TopmostTarget(layout, at); i >= 0; i = layout[static_cast<size_t>(i)].parent) {
    const WidgetNode& n = layout[static_cast<size_t>(i)];
    for (auto& cp : n.object->components()) {
      Component* c = cp.get();
      if (c->destroying() || !c->enabled()) continue;
      Grab g;
      g.object = n.object;
      g.component = c;
      g.rect = n.rect;
      g.last = at;
      g.node = i;
      if (auto* s = dynamic_cast<Selectable*>(c)) {
        // A widget that cannot take input still swallows the pointer, as on a phone.
        if (!s->CanReceiveInput()) return false;
        if (dynamic_cast<Button*>(c))
          g.kind = Kind::Button;
        else if (dynamic_cast<Toggle*>(c))
          g.kind = Kind::Toggle;
        else if (dynamic_cast<Slider*>(c))
          g.kind = Kind::Slider;
        else if (dynamic_cast<InputField*>(c))
          g.kind = Kind::Field;
        else
          continue;
      } else if (dynamic_cast<ScrollRect*>(c)) {
        g.kind = Kind::Scroll;
      } else if (WidgetOps::IsInputWidget(c)) {
        // As with a Selectable that takes no input, the search ends here, so no parent reacts in
        // its place.
        if (!n.interactable) return false;
        g.kind = Kind::Widget;
      } else {
        continue;
      }
      out = g;
      return true;
    }
  }
  return false;
}

// The component pointer is raw, so it is looked for among the object's present components and only
// dereferenced once found there.
bool CanvasPointer::StillThere(const Grab& g) {
  if (!g.object || g.object->destroying()) return false;
  for (auto& c : g.object->components())
    if (c.get() == g.component) return !c->destroying();
  return false;
}

// Left edge -1, centre 0, right edge 1: for x from 100 to 300, a pointer at 250 gives 0.5 and one
// at 350 is clamped to 1. The floor of 1 on `half` keeps a widget without width from dividing by
// zero.
float CanvasPointer::SignedValue(const Grab& g, Vector2 at) const {
  float half = std::max(1.f, g.rect.width() * 0.5f);
  float centre = (g.rect.x0 + g.rect.x1) * 0.5f;
  return std::clamp((at.x - centre) / half, -1.f, 1.f);
}

void CanvasPointer::SetSlider(const Grab& g, Vector2 at) {
  auto* s = static_cast<Slider*>(g.component);
  // Asked again on every move, since the slider may stop taking input in the middle of a drag.
  if (!s->CanReceiveInput()) return;
  float t = std::clamp((at.x - g.rect.x0) / std::max(1.f, g.rect.width()), 0.f, 1.f);
  // With a range of 0 to 10 and the pointer a quarter of the way along, v is 2.5, which
  // wholeNumbers rounds to 3.
  float v = s->minValue + t * (s->maxValue - s->minValue);
  if (s->wholeNumbers) v = std::round(v);
  s->set_value(v);
}

void CanvasPointer::ScrollBy(Engine& engine, const std::vector<WidgetNode>& layout, const Grab& g, Vector2 delta) {
  (void)engine;
  auto* s = static_cast<ScrollRect*>(g.component);
  GameObject* content = s->content;
  if (!content) return;
  auto* rt = content->GetComponent<RectTransform>();
  if (!rt) return;
  const WidgetNode* cn = nullptr;
  for (auto& n : layout)
    if (n.object == content) cn = &n;
  if (!cn) return;
  const CanvasRect& view = g.rect;
  const CanvasRect& c = cn->rect;
  // Only the overflow can be scrolled; at the ends the content stops at the view's edge.
  if (s->vertical && c.height() > view.height()) {
    // The height test above keeps the lower bound below the upper one, as std::clamp needs. A view
    // from 0 to 100 over content from -50 to 250 allows dy from -150 to 50.
    float dy = std::clamp(delta.y, view.y1 - c.y1, view.y0 - c.y0);
    rt->anchoredPosition.y += dy;
    // 0 when the y0 edges meet, 1 when the y1 edges do. In the same example a dy of 30 gives 20 /
    // 200 = 0.1.
    s->normalizedPosition.y = std::clamp((view.y0 - (c.y0 + dy)) / (c.height() - view.height()), 0.f, 1.f);
  }
  if (s->horizontal && c.width() > view.width()) {
    float dx = std::clamp(delta.x, view.x1 - c.x1, view.x0 - c.x0);
    rt->anchoredPosition.x += dx;
    s->normalizedPosition.x = std::clamp((view.x0 - (c.x0 + dx)) / (c.width() - view.width()), 0.f, 1.f);
  }
}

// The node itself counts as its own ancestor here. A start of -1, as TopmostTarget gives for a
// miss, comes back as -1.
int CanvasPointer::ScrollAncestor(const std::vector<WidgetNode>& layout, int node) {
  for (int i = node; i >= 0; i = layout[static_cast<size_t>(i)].parent)
    if (auto* s = layout[static_cast<size_t>(i)].object->GetComponent<ScrollRect>(); s && s->enabled()) return i;
  return -1;
}

// `node` must be one that ScrollAncestor found. `at` becomes the point from which the next Move
// measures its delta.
CanvasPointer::Grab CanvasPointer::ScrollGrab(const std::vector<WidgetNode>& layout, int node, Vector2 at) {
  const WidgetNode& n = layout[static_cast<size_t>(node)];
  Grab g;
  g.object = n.object;
  g.component = n.object->GetComponent<ScrollRect>();
  g.kind = Kind::Scroll;
  g.rect = n.rect;
  g.last = at;
  g.node = node;
  return g;
}

void CanvasPointer::Down(Engine& engine, const std::vector<WidgetNode>& layout, int pointer, Vector2 at) {
  // A second press without a release first finishes the old grab at the new point, so a pointer id
  // never has two.
  if (grabs_.count(pointer)) Up(engine, layout, pointer, at);
  Grab g;
  bool found = Find(layout, at, g);
  // Pressing anywhere but the field being edited ends the edit.
  if (editObject_ && (!found || g.object != editObject_)) EndEdit(engine);
  // Starts from the topmost target and not from `g`, so the list is found even when Find gave up
  // on a disabled widget.
  int scroll = ScrollAncestor(layout, TopmostTarget(layout, at));
  if (!found && scroll >= 0) {
    // A press on a widget that takes no input (a locked level) still drags its list.
    Deselect(engine, nullptr);
    grabs_[pointer] = ScrollGrab(layout, scroll, at);
    return;
  }
  if (!found) {
    Deselect(engine, nullptr);
    return;
  }
  // Only a button remembers its scroll view; a toggle, slider or field in a list keeps its grab
  // however far the pointer moves.
  if (g.kind == Kind::Button && scroll >= 0) {
    g.start = at;
    g.scrollNode = scroll;
  }
  if (auto* s = dynamic_cast<Selectable*>(g.component)) s->Select();
  switch (g.kind) {
    case Kind::Slider: SetSlider(g, at); break;
    case Kind::Widget:
      // Widgets without a signed value are held at a full 1, wherever they are pressed.
      WidgetOps::Hold(g.component, WidgetOps::TakesSignedValue(g.component) ? SignedValue(g, at) : 1.f);
      break;
    default: break;
  }
  grabs_[pointer] = g;
}

void CanvasPointer::Move(Engine& engine, const std::vector<WidgetNode>& layout, int pointer, Vector2 at) {
  auto it = grabs_.find(pointer);
  if (it == grabs_.end()) return;
  Grab& g = it->second;
  if (!StillThere(g)) {
    grabs_.erase(it);
    return;
  }
  if (g.kind == Kind::Button && g.scrollNode >= 0 && g.scrollNode < static_cast<int>(layout.size()) &&
      (at - g.start).Magnitude() > kDragSlop) {
    // The press was the start of a drag through the list: the button lets go unclicked.
    Deselect(engine, g.object);
    Vector2 start = g.start;
    // Starting from the press point makes the scroll below cover the whole way: pressed at y 100
    // and now at 130, the list moves by 30, not just by the last step.
    g = ScrollGrab(layout, g.scrollNode, start);
  }
  switch (g.kind) {
    case Kind::Slider: SetSlider(g, at); break;
    case Kind::Scroll: ScrollBy(engine, layout, g, at - g.last); break;
    case Kind::Widget:
      if (WidgetOps::TakesSignedValue(g.component)) WidgetOps::Hold(g.component, SignedValue(g, at));
      break;
    default: break;
  }
  g.last = at;
}

void CanvasPointer::Up(Engine& engine, const std::vector<WidgetNode>& layout, int pointer, Vector2 at) {
  auto it = grabs_.find(pointer);
  if (it == grabs_.end()) return;
  Grab g = it->second;
  // Erased before the widget reacts, so the pointer no longer counts as held while it does; the
  // copy carries the rest.
  grabs_.erase(it);
  if (!StillThere(g)) return;
  Grab now;
  // Find runs again, so a button that stopped taking input during the press does not click.
  bool over = Find(layout, at, now) && now.component == g.component;
  // An input field let go over it keeps the focus while it is typed into; see EndEdit.
  if (g.kind != Kind::Field || !over) Deselect(engine, g.object);
  switch (g.kind) {
    case Kind::Button:
      if (over) static_cast<Button*>(g.component)->Press();
      break;
    case Kind::Toggle:
      if (over) {
        auto* t = static_cast<Toggle*>(g.component);
        t->PlayerSet(!t->isOn());
      }
      break;
    case Kind::Field:
      if (over) {
        editObject_ = g.object;
        auto* f = static_cast<InputField*>(g.component);
        editText_ = f->text();
        f->isFocused = true;
      }
      break;
    // Released wherever the pointer is let go, to end the hold begun in Down.
    case Kind::Widget: WidgetOps::Release(g.component); break;
    default: break;
  }
}

// Needs no grab. The nearest enabled scroll view takes the notches even when it is already at its
// end; outer ones are not tried.
void CanvasPointer::Wheel(Engine& engine, const std::vector<WidgetNode>& layout, Vector2 at, float notches) {
  for (int i = TopmostTarget(layout, at); i >= 0; i = layout[static_cast<size_t>(i)].parent) {
    const WidgetNode& n = layout[static_cast<size_t>(i)];
    if (auto* s = n.object->GetComponent<ScrollRect>(); s && s->enabled()) {
      Grab g;
      g.object = n.object;
      g.component = s;
      g.rect = n.rect;
      // One notch up shows what lies above (or, in a list that only scrolls sideways,
      // what lies left): the content moves down (or right).
      Vector2 delta = s->vertical || !s->horizontal ? Vector2{0, -notches * 60.f} : Vector2{notches * 110.f, 0};
      ScrollBy(engine, layout, g, delta);
      return;
    }
  }
}

// Nothing clicks or flips here; only held input widgets have a hold to undo. An edit in progress
// goes on.
void CanvasPointer::ReleaseAll() {
  for (auto& [id, g] : grabs_)
    if (g.kind == Kind::Widget && StillThere(g)) WidgetOps::Release(g.component);
  grabs_.clear();
}

InputField* CanvasPointer::editing() const {
  if (!editObject_ || editObject_->destroying()) return nullptr;
  auto* f = editObject_->GetComponent<InputField>();
  return f && f->CanReceiveInput() ? f : nullptr;
}

void CanvasPointer::TypeText(const std::string& utf8) {
  InputField* f = editing();
  if (!f) return;
  size_t room = utf8.size();
  if (f->characterLimit > 0) {
    const size_t limit = static_cast<size_t>(f->characterLimit), have = Utf8Length(editText_);
    // With a limit of 10 and 8 present, 2 more fit. Text already over the limit gives 0, where the
    // unsigned subtraction would wrap around.
    room = have >= limit ? 0 : limit - have;
  }
  editText_ += Utf8Prefix(utf8, room);
}

void CanvasPointer::Backspace() {
  if (!editing() || editText_.empty()) return;
  // Cuts from the start of the last character, so one of several UTF-8 bytes goes whole.
  editText_.erase(Utf8PreviousStart(editText_, editText_.size()));
}

void CanvasPointer::EndEdit(Engine& engine) {
  // Fetched before editObject_ is cleared, because editing() depends on it.
  InputField* f = editing();
  Ref<GameObject> field = editObject_;
  if (editObject_) Deselect(engine, editObject_);
  editObject_ = nullptr;
  if (!f) return;
  // Cleared before PlayerType, so finding it set afterwards means the field was activated again
  // meanwhile.
  f->isFocused = false;
  f->PlayerType(editText_);
  editText_.clear();
  if (f->isFocused && field && f->CanReceiveInput()) {
    editObject_ = field;
    editText_ = f->text();
  }
}

void CanvasPointer::Submit(Engine& engine, const std::string& keyName) {
  engine.input().SetKey(keyName, true);
  EndEdit(engine);
}

}  // namespace trelvona
