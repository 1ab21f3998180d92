#pragma once
// Mouse and fingers on the canvas widgets: the topmost raycast target under a pointer
// takes it, and the nearest widget at or above that target reacts the way a phone's UI
// does. A button clicks, and a toggle flips, when the pointer is let go over it; a
// slider follows the pointer; an input field takes the keyboard until Enter or a click
// elsewhere ends the edit; a scroll view drags and scrolls; an input widget is held
// while the pointer stays down. Positions are canvas units (see CanvasLayout).
#include <map>
#include <string>
#include <vector>

#include "app/window/canvas_layout.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Component;
class Engine;
class InputField;

class CanvasPointer {
 public:
  static constexpr int kMouse = -1;

  void Down(Engine& engine, const std::vector<WidgetNode>& layout, int pointer, Vector2 at);
  void Move(Engine& engine, const std::vector<WidgetNode>& layout, int pointer, Vector2 at);
  void Up(Engine& engine, const std::vector<WidgetNode>& layout, int pointer, Vector2 at);
  void Wheel(Engine& engine, const std::vector<WidgetNode>& layout, Vector2 at, float notches);
  // Lets go of everything (the window lost focus, an overlay covered the canvas).
  void ReleaseAll();

  // Whether a raycast target of the canvas is under the point.
  static bool Blocks(const std::vector<WidgetNode>& layout, Vector2 at);
  // Whether a pointer at the middle of the widget's visible part would reach it (or a
  // widget inside it), rather than a panel drawn over it. A widget not on a shown canvas
  // is not covered by anything.
  static bool Reaches(const std::vector<WidgetNode>& layout, const GameObject* widget);

  // The field being typed into, if any, and what has been typed so far.
  InputField* editing() const;
  const std::string& editText() const { return editText_; }
  void TypeText(const std::string& utf8);
  void Backspace();
  // Ends the edit: the field receives the text as a player's typing. A field that its
  // end-of-edit handlers activate again (ready for the next line) stays in edit, empty or
  // with what they left in it.
  void EndEdit(Engine& engine);
  // Return or Enter while typing: the key is down in the engine's input (lower-case key
  // name, as the window feeds every key) while the edit ends, so the field's handlers
  // see it held; its release comes with the key's own release.
  void Submit(Engine& engine, const std::string& keyName);
  bool held(int pointer) const { return grabs_.count(pointer) > 0; }

 private:
  enum class Kind { Button, Toggle, Slider, Field, Scroll, Widget };
  struct Grab {
    Ref<GameObject> object;
    Component* component = nullptr;
    Kind kind = Kind::Button;
    CanvasRect rect;
    Vector2 last;
    int node = -1;
    // A button inside a scroll view: where it was pressed and the view's node. Moved
    // further than a tap wanders, the press becomes a drag of the view.
    Vector2 start;
    int scrollNode = -1;
  };
  static constexpr float kDragSlop = 24;  // canvas units
  static int ScrollAncestor(const std::vector<WidgetNode>& layout, int node);
  static Grab ScrollGrab(const std::vector<WidgetNode>& layout, int node, Vector2 at);
  // The reacting widget for a hit, searching up from the topmost target.
  static bool Find(const std::vector<WidgetNode>& layout, Vector2 at, Grab& out);
  static bool StillThere(const Grab& g);
  void SetSlider(const Grab& g, Vector2 at);
  void ScrollBy(Engine& engine, const std::vector<WidgetNode>& layout, const Grab& g, Vector2 delta);
  float SignedValue(const Grab& g, Vector2 at) const;

  std::map<int, Grab> grabs_;
  Ref<GameObject> editObject_;
  std::string editText_;
};

}  // namespace trelvona
