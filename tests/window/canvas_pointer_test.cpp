// Mouse and fingers on canvas widgets, against real engine widgets.
#include "app/window/canvas_pointer.h"

#include <gtest/gtest.h>

#include "app/window/canvas_layout.h"
#include "app/window/drive_controls.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/slider.h"
#include "platform/engine/ui/toggle.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/steering_wheel.h"

using namespace trelvona;

namespace {

struct Board {
  Engine engine;
  GameObject* canvas;
  Board() {
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // A widget of size 200×100 centred at canvas point (x, y).
  GameObject* Widget(const char* name, float x, float y, GameObject* parent = nullptr) {
    auto* o = engine.CreateObject(name, parent ? parent : canvas);
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    if (parent) r->anchorMin = r->anchorMax = {0.5f, 0.5f};  // children sit relative to the parent's centre
    r->anchoredPosition = {x, y};
    r->sizeDelta = {200, 100};
    return o;
  }
  std::vector<WidgetNode> Layout() { return CanvasLayout::Build(engine); }
};

Button* AddButton(GameObject* o, int& clicks) {
  o->AddComponent<Image>();
  auto* b = o->AddComponent<Button>();
  b->onClick.AddListener([&clicks] { ++clicks; });
  return b;
}

}  // namespace

TEST(CanvasPointer, ButtonClicksWhenReleasedOverItOnly) {
  Board s;
  int clicks = 0;
  AddButton(s.Widget("Play", 500, 500), clicks);
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  EXPECT_EQ(clicks, 0);  // not on the way down
  p.Up(s.engine, layout, CanvasPointer::kMouse, {520, 510});
  EXPECT_EQ(clicks, 1);
  // Pressed, dragged off, let go elsewhere: no click.
  p.Down(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  p.Move(s.engine, layout, CanvasPointer::kMouse, {900, 900});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {900, 900});
  EXPECT_EQ(clicks, 1);
  // Outside the button.
  p.Down(s.engine, layout, CanvasPointer::kMouse, {700, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {700, 500});
  EXPECT_EQ(clicks, 1);
}

TEST(CanvasPointer, ClickOnALabelReachesItsButton) {
  Board s;
  int clicks = 0;
  auto* button = s.Widget("Play", 500, 500);
  AddButton(button, clicks);
  auto* label = s.Widget("Label", 0, 0, button);
  label->AddComponent<Image>();  // a raycast target without a handler of its own
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, 3, {500, 500});
  p.Up(s.engine, layout, 3, {500, 500});
  EXPECT_EQ(clicks, 1);
}

TEST(CanvasPointer, ImageOnTopAndBlockingGroupsKeepClicksFromButtons) {
  Board s;
  int under = 0, grouped = 0;
  AddButton(s.Widget("Under", 500, 500), under);
  // A later sibling covering the button swallows the click.
  s.Widget("Cover", 500, 500)->AddComponent<Image>();
  auto* panel = s.Widget("Panel", 1200, 500);
  panel->AddComponent<CanvasGroup>()->interactable = false;
  auto* inPanel = s.Widget("InPanel", 0, 0, panel);
  AddButton(inPanel, grouped);
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  p.Down(s.engine, layout, CanvasPointer::kMouse, {1200, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {1200, 500});
  EXPECT_EQ(under, 0);
  EXPECT_EQ(grouped, 0);
  // A cover that lets rays through does not block.
  s.engine.Find("Cover")->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  layout = s.Layout();
  p.Down(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  EXPECT_EQ(under, 1);
}

TEST(CanvasPointer, ToggleFlipsAndSliderFollowsThePointer) {
  Board s;
  auto* t = s.Widget("Sound", 300, 300)->AddComponent<Toggle>();
  auto* slider = s.Widget("Volume", 800, 300)->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, 1, {300, 300});
  p.Up(s.engine, layout, 1, {300, 300});
  EXPECT_TRUE(t->isOn());
  // The slider spans x 700..900.
  p.Down(s.engine, layout, 1, {750, 300});
  EXPECT_FLOAT_EQ(slider->value(), 3);  // 2.5 rounds to a whole number
  p.Move(s.engine, layout, 1, {1000, 320});
  EXPECT_FLOAT_EQ(slider->value(), 10);
  p.Up(s.engine, layout, 1, {1000, 320});
  p.Move(s.engine, layout, 1, {700, 300});  // no longer held
  EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST(CanvasPointer, InputFieldGetsTheTypedTextWhenTheEditEnds) {
  Board s;
  auto* field = s.Widget("Name", 500, 500)->AddComponent<InputField>();
  field->characterLimit = 5;
  std::string ended;
  field->onEndEdit.AddListener([&](std::string v) { ended = v; });
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  ASSERT_EQ(p.editing(), field);
  p.TypeText("Ayşe");
  p.TypeText("Nur");  // over the limit: only one more character fits
  p.Backspace();
  EXPECT_EQ(field->text(), "");  // nothing reaches the field while typing
  // A click elsewhere ends the edit.
  p.Down(s.engine, layout, CanvasPointer::kMouse, {1500, 900});
  EXPECT_EQ(p.editing(), nullptr);
  EXPECT_EQ(field->text(), "Ayşe");
  EXPECT_EQ(ended, "Ayşe");
}

TEST(CanvasPointer, InputWidgetsAreHeldWhilePressedAndWheelReadsThePosition) {
  Board s;
  auto* gas = s.Widget("Gas", 1700, 200)->AddComponent<PressHoldButton>();
  auto* wheel = s.Widget("Wheel", 300, 200)->AddComponent<SteeringWheel>();
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, 7, {1700, 200});
  EXPECT_TRUE(gas->pressing);
  // A second finger steers at the same time; x 250 is a quarter to the left of centre.
  p.Down(s.engine, layout, 8, {250, 200});
  EXPECT_TRUE(wheel->pressing);
  s.engine.Tick(1.f / 60);
  EXPECT_GT(gas->input, 0);
  p.Move(s.engine, layout, 8, {400, 200});
  s.engine.Tick(1.f / 60);
  EXPECT_GT(wheel->input, 0);
  p.Up(s.engine, layout, 7, {1700, 200});
  EXPECT_FALSE(gas->pressing);
  EXPECT_TRUE(wheel->pressing);
  p.ReleaseAll();
  EXPECT_FALSE(wheel->pressing);
}

TEST(CanvasPointer, AWidgetDestroyedWhileHeldIsForgotten) {
  Board s;
  auto* o = s.Widget("Gas", 1700, 200);
  o->AddComponent<PressHoldButton>();
  CanvasPointer p;
  auto layout = s.Layout();
  p.Down(s.engine, layout, 1, {1700, 200});
  s.engine.Destroy(o);
  s.engine.Tick(1.f / 60);
  p.Move(s.engine, layout, 1, {1710, 200});
  p.Up(s.engine, layout, 1, {1710, 200});
  EXPECT_FALSE(p.held(1));
}

TEST(CanvasPointer, APanelOverTheHudKeepsThePointerAndTheKeysFromIt) {
  Board s;
  s.canvas->GetComponent<Canvas>()->sortingOrder = 5;
  int cameraClicks = 0, resumeClicks = 0;
  auto* camera = s.Widget("ChangeCameraButton", 1700, 1000);
  AddButton(camera, cameraClicks);
  // The pause canvas sorts above the HUD: a full-screen backdrop with its own button.
  auto* pause = s.engine.CreateObject("PauseCanvas");
  pause->AddComponent<Canvas>()->sortingOrder = 30;
  auto* backdrop = s.engine.CreateObject("PausePanel", pause);
  auto* full = backdrop->AddComponent<RectTransform>();
  full->anchorMin = {0, 0};
  full->anchorMax = {1, 1};
  full->sizeDelta = {0, 0};
  backdrop->AddComponent<Image>();
  auto* resume = s.Widget("Resume", 0, 0, backdrop);
  AddButton(resume, resumeClicks);
  backdrop->SetActive(false);

  DriveControls keys;
  DriveState cameraKey;
  cameraKey.camera = true;
  auto layout = s.Layout();
  EXPECT_TRUE(CanvasPointer::Reaches(layout, camera));
  keys.Apply(s.engine, cameraKey, [&](GameObject* w) { return CanvasPointer::Reaches(layout, w); });
  EXPECT_EQ(cameraClicks, 1);

  backdrop->SetActive(true);
  layout = s.Layout();
  EXPECT_FALSE(CanvasPointer::Reaches(layout, camera));
  EXPECT_TRUE(CanvasPointer::Reaches(layout, resume));
  CanvasPointer p;
  p.Down(s.engine, layout, CanvasPointer::kMouse, {1700, 1000});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {1700, 1000});
  keys.Apply(s.engine, cameraKey, [&](GameObject* w) { return CanvasPointer::Reaches(layout, w); });
  EXPECT_EQ(cameraClicks, 1) << "the HUD under the panel reacted";
  p.Down(s.engine, layout, CanvasPointer::kMouse, {960, 540});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {960, 540});
  EXPECT_EQ(resumeClicks, 1);
  // The pause key, with the pause button out of reach, presses the panel's resume button.
  DriveState pauseKey;
  pauseKey.pause = true;
  keys.Apply(s.engine, pauseKey, [&](GameObject* w) { return CanvasPointer::Reaches(layout, w); });
  EXPECT_EQ(resumeClicks, 2);
}

TEST(CanvasPointer, ButtonsOfASidewaysListDragTheListAndTapsStillClick) {
  Board s;
  // A view 400 wide holding a row of ten buttons 200 apart, the row laid out from its left.
  auto* view = s.Widget("Row", 500, 500);
  view->GetComponent<RectTransform>()->sizeDelta = {400, 100};
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->vertical = false;
  auto* content = s.engine.CreateObject("Buttons", view);
  auto* cr = content->AddComponent<RectTransform>();
  cr->anchorMin = cr->anchorMax = {0, 0.5f};
  cr->pivot = {0, 0.5f};
  cr->sizeDelta = {2000, 100};
  scroll->content = content;
  int clicks[10] = {};
  for (int i = 0; i < 10; ++i) {
    auto* b = s.engine.CreateObject("B" + std::to_string(i), content);
    auto* r = b->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0.5f};
    r->anchoredPosition = {100.f + 200.f * static_cast<float>(i), 0};
    r->sizeDelta = {180, 100};
    AddButton(b, clicks[i]);
  }
  content->GetChild(1)->GetComponent<Button>()->interactable = false;  // a locked one
  CanvasPointer p;
  auto layout = s.Layout();
  // A tap that wanders a little clicks.
  p.Down(s.engine, layout, CanvasPointer::kMouse, {400, 500});
  p.Move(s.engine, layout, CanvasPointer::kMouse, {410, 505});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {410, 505});
  EXPECT_EQ(clicks[0], 1);
  // Dragged from the first button leftwards: the row moves with it and nothing clicks.
  p.Down(s.engine, layout, CanvasPointer::kMouse, {400, 500});
  p.Move(s.engine, layout, CanvasPointer::kMouse, {300, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {300, 500});
  EXPECT_FLOAT_EQ(cr->anchoredPosition.x, -100);
  EXPECT_EQ(clicks[0], 1);
  // From the locked button the row drags all the same.
  layout = s.Layout();
  p.Down(s.engine, layout, CanvasPointer::kMouse, {500, 500});
  p.Move(s.engine, layout, CanvasPointer::kMouse, {450, 500});
  p.Up(s.engine, layout, CanvasPointer::kMouse, {450, 500});
  EXPECT_FLOAT_EQ(cr->anchoredPosition.x, -150);
  // A wheel notch towards the player shows what lies right; at the end the row stops.
  layout = s.Layout();
  p.Wheel(s.engine, layout, {500, 500}, -1);
  EXPECT_FLOAT_EQ(cr->anchoredPosition.x, -260);
  for (int i = 0; i < 30; ++i) p.Wheel(s.engine, s.Layout(), {500, 500}, -1);
  EXPECT_FLOAT_EQ(cr->anchoredPosition.x, -1600);
  for (int c : clicks) EXPECT_LE(c, 1);
}
