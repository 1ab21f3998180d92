// The room chat of the shipped day city through the window's own input path: the layout
// the window draws, the mouse on it and typing into the field, with a real room service.
#include <gtest/gtest.h>

#include <string>

#include "app/window/canvas_layout.h"
#include "app/window/canvas_pointer.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "tests/window/shipped_game.h"

using namespace trelvona;

namespace {

const std::string kChat = "/ChatSystem/ChatCanvas/";
const std::string kPanel = kChat + "ChatPanel/";

class ChatInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<ShippedGame>("chat");
    ASSERT_TRUE(game_->error().empty()) << game_->error();
    // Hosting a day room alone, as the lobby's buttons do it.
    for (const char* line :
         {"net host", "key set secure PlayerName string Hosta", "scene 0", "key set secure SelectedCar string Passat",
          "press /MenuCanvas/MainMenuPanel/OnlineButton", "run 3",
          "press \"/Multiplayer Menu/LoginPanel/CreateRoomButton\"",
          "type \"/Multiplayer Menu/CreateRoomPanel/RoomNameInput\" Meet",
          "press \"/Multiplayer Menu/CreateRoomPanel/CreateButton\"", "run 7", "expect $scene.buildIndex == 1",
          "expect /ChatSystem/ChatCanvas/Latest:Text.text == \"Hosta: <color=green>Joined</color>\""})
      Line(line);
  }
  void TearDown() override { game_.reset(); }
  void Line(const std::string& line) { ASSERT_TRUE(game_->Line(line)); }
  Engine& engine() { return game_->engine(); }
  GameObject* Find(const std::string& path) { return engine().Find(path); }
  const WidgetNode* Node(const std::string& path) {
    layout_ = CanvasLayout::Build(engine());
    GameObject* o = Find(path);
    for (auto& n : layout_)
      if (n.object == o) return &n;
    return nullptr;
  }
  CanvasRect Rect(const std::string& path) {
    const WidgetNode* n = Node(path);
    EXPECT_NE(n, nullptr) << path << " is not drawn";
    return n ? n->rect : CanvasRect{};
  }
  // A mouse click in the middle of the widget, as the window delivers it.
  void Click(const std::string& path) {
    CanvasRect r = Rect(path);
    Vector2 at{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    pointer_.Down(engine(), layout_, CanvasPointer::kMouse, at);
    pointer_.Up(engine(), layout_, CanvasPointer::kMouse, at);
  }
  std::string Latest() { return Find(kChat + "Latest")->GetComponent<Text>()->text; }

  std::unique_ptr<ShippedGame> game_;
  std::vector<WidgetNode> layout_;
  CanvasPointer pointer_;
};

bool Apart(const CanvasRect& a, const CanvasRect& b) {
  return a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
}
bool Inside(const CanvasRect& in, const CanvasRect& out) {
  return in.x0 >= out.x0 && in.x1 <= out.x1 && in.y0 >= out.y0 && in.y1 <= out.y1;
}

TEST_F(ChatInputTest, PanelLaysItsPartsOutApartOnTheScreen) {
  Click(kChat + "ChatButton");
  ASSERT_TRUE(Find(kChat + "ChatPanel")->activeSelf());
  CanvasRect screen{0, 0, CanvasLayout::kWidth, CanvasLayout::kHeight};
  CanvasRect panel = Rect(kChat + "ChatPanel");
  EXPECT_TRUE(Inside(panel, screen));
  EXPECT_GT(panel.width(), 600);
  EXPECT_GT(panel.height(), 300);
  const std::vector<std::string> parts = {kPanel + "User", kPanel + "History", kPanel + "Input", kPanel + "SendButton"};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(Inside(Rect(parts[i]), panel)) << parts[i];
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_TRUE(Apart(Rect(parts[i]), Rect(parts[j]))) << parts[i] << " on " << parts[j];
  }
  // The room HUD's own buttons are not under the panel.
  for (const std::string& b : {kChat + "ChatButton", std::string("/MultiplayerHUD/PlayerListButton"), kChat + "Latest"})
    EXPECT_TRUE(Apart(Rect(b), panel)) << b;
}

TEST_F(ChatInputTest, LinesTypedInTheFieldGoOutWithReturnOrTheSendButton) {
  Click(kChat + "ChatButton");
  auto* field = Find(kPanel + "Input")->GetComponent<InputField>();
  Click(kPanel + "Input");
  ASSERT_EQ(pointer_.editing(), field) << "a click on the field does not start typing";
  pointer_.TypeText("hello");
  // Return sends and leaves the field open for the next line.
  pointer_.Submit(engine(), "return");
  Line("run 1");
  engine().input().SetKey("return", false);
  EXPECT_EQ(Latest(), "Hosta: hello");
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(pointer_.editing(), field);
  EXPECT_EQ(pointer_.editText(), "");
  // The send button sends what is typed and closes the keyboard.
  pointer_.TypeText("bye");
  Click(kPanel + "SendButton");
  Line("run 1");
  EXPECT_EQ(Latest(), "Hosta: bye");
  EXPECT_EQ(pointer_.editing(), nullptr);
  EXPECT_NE(Find(kPanel + "History/Lines")->GetComponent<Text>()->text.find("Hosta: hello\nHosta: bye\n"),
            std::string::npos);
}

TEST_F(ChatInputTest, HistoryStacksTheLinesAndScrollsBackWithTheWheel) {
  Click(kChat + "ChatButton");
  for (int i = 0; i < 14; ++i) Line("call /ChatSystem:ChatGui SendChatMessage \"line " + std::to_string(i) + "\"");
  Line("run 1");
  CanvasRect view = Rect(kPanel + "History");
  CanvasRect lines = Rect(kPanel + "History/Lines");
  // Newest at the bottom of the view, the oldest above it, out of sight.
  EXPECT_NEAR(lines.y0, view.y0, 1);
  EXPECT_GT(lines.y1, view.y1 + 100);
  Vector2 inView{(view.x0 + view.x1) / 2, (view.y0 + view.y1) / 2};
  pointer_.Wheel(engine(), layout_, inView, 30);
  CanvasRect back = Rect(kPanel + "History/Lines");
  EXPECT_NEAR(back.y1, view.y1, 1) << "the wheel scrolls to the oldest line and stops there";
  pointer_.Wheel(engine(), layout_, inView, -30);
  EXPECT_NEAR(Rect(kPanel + "History/Lines").y0, view.y0, 1);
}

}  // namespace
