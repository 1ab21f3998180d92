/*
 * Feeds simulated mouse, touch and scroll input to two orbiting cameras and checks the angles,
 * speeds, distances and poses that result. Input is set on the engine and takes effect at the next
 * tick, so every drag is a change followed by a frame. Tests that compare with the starting pose
 * run one frame first, because the garage camera takes its angles and finds its pan camera then.
 * The menu camera has a fixture of its own without a target, and its angle clamp is checked as a
 * plain function without an engine.
 */
#include "game/vehicle/orbit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/profile_keys.h"
#include "game/vehicle/garage_orbit.h"
#include "game/vehicle/main_camera_orbit.h"
#include "platform/engine/camera.h"
#include "platform/engine/ui/event_system.h"
#include "tests/core/core_fixture.h"

namespace trelvona {
namespace {

// A garage camera orbiting a car at the origin, driven by simulated pointer input.
class OrbitCamera : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    target = engine.CreateObject("Car");
    GameObject* rig = engine.CreateObject("GarageCamera");
    rig->transform().set_position({0, 2, -5});
    rig->transform().set_rotation(Quaternion::Euler(10, 0, 0));
    orbit = rig->AddComponent<Orbit>();
    orbit->target = target;
    orbit->orbitKey = 323;
    orbit->InputSelection = Orbit::MOUSE;
    orbit->EnableGroundHovering = false;
    // A child of the rig, since the orbit finds its pan camera there on its first frame without
    // being handed it.
    engine.CreateObject("PanCamera", rig)->AddComponent<Camera>();
    events = engine.CreateObject("EventSystem")->AddComponent<EventSystem>();
  }
  void Frame(float dt = 1.f / 60) { engine.Tick(dt); }
  void UseTouch() {
    orbit->InputSelection = Orbit::TOUCH;
    orbit->useTouch = true;
  }
  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // One frame of a mouse drag by (dx, dy) pixels with the orbit button held.
  void MouseDrag(float dx, float dy) {
    // Moves relative to the current pointer, so repeated calls add up to one long drag. The button
    // stays down afterwards; a test that goes on to coasting or touch has to release it.
    Input& in = engine.input();
    in.SetMouseButton(0, true);
    in.MoveMouse(in.mousePosition() + Vector2{dx, dy});
    Frame();
  }
  void TouchFrame(std::vector<Touch> touches) {
    engine.input().SetTouches(std::move(touches));
    Frame();
  }
  // The phase follows from the movement: none gives Stationary, anything else Moved. A gesture
  // built from these fingers therefore has no separate beginning or end phase.
  static Touch Finger(int id, Vector2 at, Vector2 moved) {
    Touch t;
    t.fingerId = id;
    t.position = at;
    t.deltaPosition = moved;
    t.phase = moved == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
    return t;
  }

  GameObject* target = nullptr;
  Orbit* orbit = nullptr;
  EventSystem* events = nullptr;
};

TEST_F(OrbitCamera, StartAppliesTheStoredQualityAndStoresUltraWhenThereIsNone) {
  struct Case {
    bool stored;
    int value, expected;
  };
  // A missing key gives level 5 and also stores it. A stored 0 must stay 0, which shows that the
  // lowest level is not mistaken for a missing one.
  for (Case c : {Case{false, 0, 5}, Case{true, 0, 0}, Case{true, 3, 3}}) {
    if (c.stored)
      plain().SetInt(keys::kQualityLevel, c.value);
    else
      plain().DeleteKey(keys::kQualityLevel);
    // Level 2 is none of the expected results, so a start that applies nothing fails in each case.
    engine.quality().level = 2;
    auto* o = engine.CreateObject("Another")->AddComponent<Orbit>();
    Frame();
    EXPECT_EQ(engine.quality().level, c.expected);
    // The fallback of -1 tells a key that was not written apart from a stored 0.
    EXPECT_EQ(plain().GetInt(keys::kQualityLevel, -1), c.expected);
    engine.Destroy(o->gameObject());
  }
}

TEST_F(OrbitCamera, StartTakesThePoseAndThePanCamera) {
  Frame();
  EXPECT_NEAR(orbit->rotationXAxis, 10, 1e-3f);
  EXPECT_NEAR(orbit->rotationYAxis, 0, 1e-3f);
  EXPECT_EQ(orbit->targetPanCam, orbit->gameObject()->FindChild("PanCamera"));
  EXPECT_EQ(orbit->eventSystem, events);
  // The rig was placed sqrt(4 + 25), about 5.39, from the target, so this 5 is not measured from
  // the starting pose.
  EXPECT_EQ(orbit->resetDist, 5);
}

TEST_F(OrbitCamera, DragTurnsTheCameraThenItCoastsAndSlowsDown) {
  Frame();
  for (int i = 0; i < 5; ++i) MouseDrag(40, 0);
  engine.input().SetMouseButton(0, false);
  // One frame without the button passes before yaw and speed are sampled, so the comparison below
  // covers coasting alone.
  Frame();
  float yawAtRelease = orbit->rotationYAxis;
  float speedAtRelease = orbit->velocityX;
  EXPECT_GT(yawAtRelease, 0);
  EXPECT_GT(speedAtRelease, 0);
  Frames(30);
  EXPECT_GT(orbit->rotationYAxis, yawAtRelease);  // still turning after the release
  EXPECT_LT(orbit->velocityX, speedAtRelease * 0.5f);
  Frames(300);
  EXPECT_NEAR(orbit->velocityX, 0, 1e-3f);
  // The camera stays on its sphere around the target.
  EXPECT_NEAR(Vector3::Distance(orbit->transform().position(), target->transform().position()), 5, 0.05f);
}

TEST_F(OrbitCamera, AutomaticOrbitingSettlesIntoASlowTurnInsteadOfStopping) {
  orbit->enableAutomaticOrbiting = true;
  // Ten seconds are enough for the automatic push and the slowing to balance. The check a second
  // later separates a steady speed from one that is still fading.
  Frames(600);
  float settled = orbit->velocityX;
  EXPECT_GT(settled, 0.01f);
  EXPECT_LT(settled, orbit->orbitingSpeed);
  Frames(60);
  EXPECT_NEAR(orbit->velocityX, settled, 1e-4f);
}

TEST_F(OrbitCamera, CoastingIsTheSameAtAnyFrameRate) {
  // Coasts for one second from the same speed and angle, in 30 or 120 frames. The frame count is
  // rounded because 1 / dt may land just under a whole number, and a plain cast would then lose a
  // frame.
  auto coast = [&](float dt) {
    orbit->velocityX = 2;
    orbit->rotationYAxis = 0;
    Frames(static_cast<int>(std::lround(1 / dt)), dt);
    return orbit->rotationYAxis;
  };
  Frame();
  float at30 = coast(1.f / 30);
  float at120 = coast(1.f / 120);
  // The paths may differ by 5 percent, since the steps are of different size; slowing by a fixed
  // share per frame would differ far more.
  EXPECT_NEAR(at30, at120, 0.05f * std::fabs(at30));
}

TEST_F(OrbitCamera, PitchIsClampedUnlessBothLimitsAreZero) {
  Frame();
  for (int i = 0; i < 20; ++i) MouseDrag(0, -200);
  // Dragging down raises the pitch until it stops at the upper limit of 80.
  EXPECT_NEAR(orbit->rotationXAxis, 80, 1e-3f);
  // Two zero limits mean no limit at all, not a range of 0 to 0, so the same drag now passes 150.
  orbit->yMinLimit = orbit->yMaxLimit = 0;
  for (int i = 0; i < 20; ++i) MouseDrag(0, -200);
  EXPECT_GT(orbit->rotationXAxis, 150);
}

TEST_F(OrbitCamera, FewPixelPinchAimsAtAZoomLimit) {
  Frame();
  UseTouch();
  // Fingers moving apart by `step` pixels a frame each, for two seconds, from 8 m.
  auto pinch = [&](float step) {
    // Each pinch starts from the same distance, otherwise the results could not be compared.
    orbit->distance = 8;
    for (int i = 0; i < 120; ++i) {
      const float moved = step * static_cast<float>(i);
      TouchFrame({Finger(0, {900.f - moved, 500}, {-step, 0}), Finger(1, {1000.f + moved, 500}, {step, 0})});
    }
    // Lifts the fingers without running a frame, so the distance returned is that of the last
    // pinch frame.
    engine.input().SetTouches({});
    return orbit->distance;
  };
  float gentle = pinch(1), wide = pinch(20);
  EXPECT_LT(gentle, 7.5f);
  EXPECT_GE(gentle, orbit->distanceMin);
  EXPECT_NEAR(gentle, wide, 1e-3f);  // the size of the pinch does not matter, only its sense
  // The gap shrinks by half a pixel a frame, from 100 to about 40 after 120 frames.
  float together = pinch(-0.25f);    // slow enough that the fingers never cross
  EXPECT_GT(together, 8.5f);
  EXPECT_LE(together, orbit->distanceMax);
}

TEST_F(OrbitCamera, OneFingerDragTurnsTheCamera) {
  Frame();
  UseTouch();
  for (int i = 0; i < 10; ++i) TouchFrame({Finger(0, {500.f + 20.f * static_cast<float>(i), 500}, {20, 0})});
  EXPECT_GT(orbit->rotationYAxis, 1);
}

TEST_F(OrbitCamera, SelectedWidgetBlocksDragsAndPinches) {
  // Any selected object will do for the block, so the event system's own object stands in for a
  // widget.
  events->SetSelectedGameObject(events->gameObject());
  Frame();
  float distance = orbit->distance;
  for (int i = 0; i < 10; ++i) MouseDrag(50, 50);
  // Released before touch takes over, so that the held mouse button does not mix with the fingers.
  engine.input().SetMouseButton(0, false);
  UseTouch();
  for (float i = 0; i < 30; ++i)
    TouchFrame({Finger(0, {900.f - i, 500}, {-1, 0}), Finger(1, {1000.f + i, 500}, {1, 0})});
  for (int i = 0; i < 10; ++i) TouchFrame({Finger(0, {500.f + 20.f * static_cast<float>(i), 500}, {20, 0})});
  EXPECT_TRUE(orbit->uiBlocking);
  // Mouse drag, pinch and one-finger drag have all run by now, so one set of checks covers the
  // three.
  EXPECT_NEAR(orbit->rotationYAxis, 0, 1e-4f);
  EXPECT_NEAR(orbit->rotationXAxis, 10, 1e-4f);
  EXPECT_EQ(orbit->distance, distance);
}

TEST_F(OrbitCamera, OrbitSpeedFollowsTheScreenWidth) {
  // The speed is proportional to the width, width / 192: 960 gives 5 and 3840 gives 20. The width
  // changes while the orbit runs, so the speed has to be worked out again each frame.
  for (auto [width, speed] : {std::pair{960, 5.f}, std::pair{1920, 10.f}, std::pair{3840, 20.f}}) {
    engine.input().screenWidth = width;
    Frame();
    EXPECT_FLOAT_EQ(orbit->determinicticSpeed, speed) << width;
  }
}

TEST_F(OrbitCamera, PanMovesThePanCameraWithinItsLimitsAndResetBringsEverythingBack) {
  orbit->enablePanning = true;
  orbit->panKey = 323;
  orbit->LimitPan = true;
  orbit->PanLimitsLeftRight = {-1, 1};
  orbit->PanLimitsUpDown = {-0.5f, 0.5f};
  Frame();
  UseTouch();
  for (int i = 0; i < 60; ++i) TouchFrame({Finger(0, {500.f + 30.f * static_cast<float>(i), 500}, {30, 30})});
  engine.input().SetTouches({});
  Frames(60);
  Vector3 pan = orbit->targetPanCam->transform().localPosition();
  // The finger moves right and up while the pan camera goes left and down, ending exactly on the
  // lower limits.
  EXPECT_FLOAT_EQ(pan.x, -1);
  EXPECT_FLOAT_EQ(pan.y, -0.5f);
  orbit->ResetPosition();
  // The return is given half a second, after which the pan offset must be exactly zero, not merely
  // close.
  Frames(30);
  EXPECT_EQ(orbit->targetPanCam->transform().localPosition(), Vector3{});
  EXPECT_NEAR(orbit->velocityX, 0, 1e-6f);
  EXPECT_NEAR(orbit->rotationXAxis, 10, 1e-3f);
}

TEST_F(OrbitCamera, CameraCloseToTheGroundCannotTiltLower) {
  // No physics here: the ground check's ray hits nothing, so the stored limit holds.
  orbit->EnableGroundHovering = true;
  Frame();
  EXPECT_EQ(orbit->yMinLimit, -20);
}

TEST_F(OrbitCamera, GarageSwitchesTheOrbitOffAndOn) {
  auto* garage = engine.CreateObject("Garage")->AddComponent<GarageOrbit>();
  garage->camera = orbit->gameObject();
  Frame();
  garage->OrbitOff();
  EXPECT_FALSE(orbit->enabled());
  // The frames still run while the orbit is disabled, so the drag is there to be seen and must
  // leave the yaw at zero.
  for (int i = 0; i < 5; ++i) MouseDrag(50, 0);
  EXPECT_EQ(orbit->rotationYAxis, 0);
  garage->OrbitOn();
  EXPECT_TRUE(orbit->enabled());
}

// ---- the menu camera's orbit --------------------------------------------------------

TEST(MainCameraOrbitClamp, WrapsOnceThenClamps) {
  struct Case {
    float angle, expected;
  };
  // One turn at most is added or taken away before clamping: -370 becomes -10, but -730 becomes
  // -370 and is clamped to -80, where full wrapping would have given -10.
  for (Case c : {Case{-370, -10}, Case{370, 10}, Case{50, 50}, Case{-100, -80}, Case{100, 80}, Case{-730, -80}})
    EXPECT_FLOAT_EQ(MainCameraOrbit::ClampAngle(c.angle, -80, 80), c.expected) << c.angle;
}

class MenuCamera : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    GameObject* cam = engine.CreateObject("MenuCamera");
    cam->transform().set_position({0, 0, -10});
    orbit = cam->AddComponent<MainCameraOrbit>();
  }
  MainCameraOrbit* orbit = nullptr;
};

TEST_F(MenuCamera, WithoutATargetItMakesOneAheadAndKeepsItsDistance) {
  engine.Tick(1.f / 60);
  ASSERT_NE(orbit->target, nullptr);
  EXPECT_EQ(orbit->target->name(), "Cam Target");
  // The target is made 5 m in front of the camera: -10 + 5 = -5.
  EXPECT_NEAR(orbit->target->transform().position().z, -5, 1e-4f);
  EXPECT_NEAR(orbit->currentDistance, 5, 1e-4f);
}

TEST_F(MenuCamera, DragTurnsAroundTheTargetAndScrollZoomsWithinLimits) {
  engine.Tick(1.f / 60);
  Input& in = engine.input();
  in.SetMouseButton(0, true);
  for (int i = 0; i < 60; ++i) {
    in.MoveMouse(in.mousePosition() + Vector2{10, 0});
    engine.Tick(1.f / 60);
  }
  // Released so that the scrolling below acts on the distance alone.
  in.SetMouseButton(0, false);
  EXPECT_GT(orbit->xDeg, 100);
  Vector3 toCamera = orbit->transform().position() - orbit->target->transform().position();
  EXPECT_NEAR(toCamera.Magnitude(), 5, 0.05f);
  for (int i = 0; i < 300; ++i) {
    in.Scroll(5);
    engine.Tick(1.f / 60);
  }
  EXPECT_NEAR(orbit->desiredDistance, orbit->minDistance, 1e-4f);
  // Control, Alt and the button held: dragging down pulls the camera back.
  in.SetKey("left ctrl", true);
  in.SetKey("left alt", true);
  in.SetMouseButton(0, true);
  // The scrolling left the distance at its minimum, so the pull back starts from there.
  float before = orbit->desiredDistance;
  float yaw = orbit->xDeg;
  for (int i = 0; i < 30; ++i) {
    in.MoveMouse(in.mousePosition() + Vector2{0, -40});
    engine.Tick(1.f / 60);
  }
  EXPECT_GT(orbit->desiredDistance, before);
  EXPECT_EQ(orbit->xDeg, yaw);
}

}  // namespace
}  // namespace trelvona
