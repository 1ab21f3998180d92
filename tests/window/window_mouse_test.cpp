// The mouse on the real menu scene, through the window's own mapping: a tap on a garage
// button leaves nothing selected, so a drag over the car then turns the garage camera and
// the wheel zooms it.
#include "app/window/window_mouse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "app/window/canvas_layout.h"
#include "app/window/canvas_pointer.h"
#include "game/garage/garage_controller.h"
#include "game/vehicle/orbit.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/event_system.h"

using namespace trelvona;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class GarageMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options.dataDir =
        (std::filesystem::temp_directory_path() / ("trelvona-mouse-" + std::to_string(::getpid()))).string();
    runtime = std::make_unique<GameRuntime>(options);
    std::string error;
    ASSERT_TRUE(runtime->Open(error)) << error;
    runner = std::make_unique<ScriptRunner>(*runtime);
    for (const char* line : {"scene 0", "press /MenuCanvas/MainMenuPanel/GarageButton", "run 0.5"})
      ASSERT_EQ(runner->RunLine(line).status, LineStatus::Ok) << line;
    orbit = engine().Find("GarageCamera")->GetComponent<Orbit>();
    ASSERT_NE(orbit, nullptr);
  }
  void TearDown() override {
    runner.reset();
    runtime.reset();
    std::filesystem::remove_all(options.dataDir);
  }
  Engine& engine() { return runtime->engine(); }

  // One frame of the window: the events of the frame through the window's mapping, then
  // the game's frame, as the window's loop runs them.
  template <typename Events>
  void Frame(Events events) {
    auto layout = CanvasLayout::Build(engine());
    WindowMouse mouse(engine(), pointer, layout, box, kHeight);
    events(mouse);
    runtime->Step(1.f / 60);
  }
  Vector2 CentreOf(const std::string& name) {
    GameObject* widget = engine().Find(name);
    for (auto& n : CanvasLayout::Build(engine()))
      if (n.object == widget) return box.ToWindow({(n.rect.x0 + n.rect.x1) / 2, (n.rect.y0 + n.rect.y1) / 2});
    ADD_FAILURE() << name << " is not on screen";
    return {};
  }
  // The pointer comes to `at`, is pressed and let go there.
  void Click(Vector2 at) {
    Frame([&](WindowMouse& m) { m.Motion(at); });
    Frame([&](WindowMouse& m) { m.Button(0, true, at); });
    Frame([&](WindowMouse& m) { m.Button(0, false, at); });
  }
  // The pointer comes to `from`, then a left-button drag of `dx` pixels to the right over
  // `frames` frames.
  void Drag(Vector2 from, float dx, int frames) {
    Frame([&](WindowMouse& m) { m.Motion(from); });
    Frame([&](WindowMouse& m) { m.Button(0, true, from); });
    for (int i = 1; i <= frames; ++i)
      Frame([&](WindowMouse& m) {
        m.Motion({from.x + dx * static_cast<float>(i) / static_cast<float>(frames), from.y});
      });
    Frame([&](WindowMouse& m) { m.Button(0, false, {from.x + dx, from.y}); });
  }
  void Settle(int frames) {
    for (int i = 0; i < frames; ++i) Frame([](WindowMouse&) {});
  }
  GameObject* Selected() {
    EventSystem* events = engine().eventSystem();
    return events ? events->currentSelectedGameObject : nullptr;
  }

  RuntimeOptions options;
  std::unique_ptr<GameRuntime> runtime;
  std::unique_ptr<ScriptRunner> runner;
  CanvasPointer pointer;
  Letterbox box{kWidth, kHeight};
  Orbit* orbit = nullptr;
};

TEST_F(GarageMouseTest, ATappedButtonLetsTheDragTurnTheGarageCamera) {
  Click(CentreOf("ToggleRightButton"));
  EXPECT_EQ(GarageController::Instance(engine())->currentCarsName, "Korvan");
  EXPECT_EQ(Selected(), nullptr) << "the tapped button is still selected";

  // Over the car in the middle of the screen, where no widget is.
  float yawBefore = orbit->rotationYAxis;
  Drag({kWidth / 2.f, kHeight / 2.f}, 40, 8);
  Settle(30);
  EXPECT_GT(orbit->rotationYAxis, yawBefore + 5) << "a rightward drag turns the camera";
  EXPECT_EQ(Selected(), nullptr);

  // A drag that starts on a button is the button's: the camera stays.
  Settle(120);
  float yawAfter = orbit->rotationYAxis;
  Drag(CentreOf("ToggleLeftButton"), 40, 8);
  Settle(30);
  EXPECT_NEAR(orbit->rotationYAxis, yawAfter, 5.f) << "only the last of the coasting, not a new turn";
  EXPECT_EQ(Selected(), nullptr);
}

TEST_F(GarageMouseTest, ADragTurnsTheGarageCameraByAboutAsMuchAsThePointerTravelled) {
  // Half the window's width is about half a turn, not several turns that end on a limit;
  // a tenth of its height tilts the view a little, not all the way to the top.
  float yawBefore = orbit->rotationYAxis, pitchBefore = orbit->rotationXAxis;
  Drag({kWidth / 4.f, kHeight / 2.f}, kWidth / 2.f, 20);
  Settle(300);
  EXPECT_GT(orbit->rotationYAxis - yawBefore, 90);
  EXPECT_LT(orbit->rotationYAxis - yawBefore, 270);
  // Another drag the same way keeps turning: the car can be walked round more than once.
  float yawMiddle = orbit->rotationYAxis;
  Drag({kWidth / 4.f, kHeight / 2.f}, kWidth / 2.f, 20);
  Drag({kWidth / 4.f, kHeight / 2.f}, kWidth / 2.f, 20);
  Settle(300);
  EXPECT_GT(orbit->rotationYAxis - yawMiddle, 180);
  Frame([&](WindowMouse& m) { m.Motion({kWidth / 2.f, kHeight / 2.f}); });
  Frame([&](WindowMouse& m) { m.Button(0, true, {kWidth / 2.f, kHeight / 2.f}); });
  for (float i = 1; i <= 10; ++i)
    Frame([&](WindowMouse& m) { m.Motion({kWidth / 2.f, kHeight / 2.f + kHeight / 10.f * i / 10}); });
  Frame([&](WindowMouse& m) { m.Button(0, false, {kWidth / 2.f, kHeight * 0.6f}); });
  Settle(300);
  EXPECT_GT(std::fabs(orbit->rotationXAxis - pitchBefore), 2);
  EXPECT_LT(std::fabs(orbit->rotationXAxis - pitchBefore), 30);
}

TEST_F(GarageMouseTest, TheWheelZoomsTheGarageCameraWithinItsLimits) {
  float start = orbit->distance;
  Frame([&](WindowMouse& m) { m.Wheel({kWidth / 2.f, kHeight / 2.f}, 1); });
  Settle(2);
  EXPECT_LT(orbit->distance, start) << "a notch away from the player zooms in";
  for (int i = 0; i < 10; ++i) Frame([&](WindowMouse& m) { m.Wheel({kWidth / 2.f, kHeight / 2.f}, -1); });
  Settle(2);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->distanceMax);
}

}  // namespace
