/*
 * Turns mouse and touch input into yaw, pitch, distance and pan, then places the camera around the
 * target. Update refreshes the UI block and touch timing. LateUpdate gathers mouse travel, adds
 * the frame's time to a timer and runs OrbitStep once per fixed step the timer holds. Within a
 * step, input first feeds velocities and distance, Rotate turns the velocities into angles, and
 * the obstacle and ground checks adjust distance and pitch limit before Place moves the camera.
 * Damping and the pan camera come last. ResetPosition returns to the pose captured at the end of
 * the first LateUpdate.
 */
#include "game/vehicle/orbit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/vehicle/pointer_input.h"
#include "game/vehicle/rotation_field.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/event_system.h"

namespace trelvona {

namespace {

constexpr int kUltraQuality = 5;
constexpr float kReferenceScreenWidth = 1920;
constexpr float kMouseOrbitFactor = 0.2f;
constexpr float kTouchOrbitFactor = 0.01f;
constexpr float kTouchPanFactor = 0.05f;
constexpr float kScrollZoomFactor = -5;
// Any pinch, however small, aims straight at a zoom limit; the lerp smooths the travel.
constexpr float kPinchGain = 100000;
// Scales a pan velocity by distance and flips its sign: velocity 2 at distance 5 gives an offset
// of -1. ResetValues multiplies by the same constant to get the velocity back.
constexpr float kPanDistanceDivisor = -10;
constexpr int kMaxStepsPerFrame = 16;

Vector2 PreviousPosition(const Touch& t) { return t.position - t.deltaPosition; }

// Limits come from the scene and may be written the wrong way round; this never asserts.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void Orbit::Describe(Fields& f) {
  f.field("target", target);
  f.field("useable", useable);
  f.field("EnableOrbiting", EnableOrbiting);
  f.field("mainCamera", mainCamera);
  f.field("orbitKey", orbitKey);
  f.field("xSpeed", xSpeed);
  f.field("distance", distance);
  f.field("lerpDistance", lerpDistance);
  f.field("distanceMin", distanceMin);
  f.field("distanceMax", distanceMax);
  f.field("limitToXAxis", limitToXAxis);
  f.field("limitToYAxis", limitToYAxis);
  f.field("yMinLimit", yMinLimit);
  f.field("yMaxLimit", yMaxLimit);
  f.field("xMinLimit", xMinLimit);
  f.field("xMaxLimit", xMaxLimit);
  f.field("storedLimit", storedLimit);
  f.field("smoothTime", smoothTime);
  f.field("rotationYAxis", rotationYAxis);
  f.field("rotationXAxis", rotationXAxis);
  // The accessors hold a reference to this member, so they are valid only while the component
  // lives.
  f.property("rotation", EulerOf(rotation), SetEuler(rotation));
  f.field("velocityX", velocityX);
  f.field("velocityY", velocityY);
  f.field("enableZooming", enableZooming);
  f.field("zoomSpeed", zoomSpeed);
  f.field("enablePanning", enablePanning);
  f.field("targetPanCam", targetPanCam);
  f.field("panKey", panKey);
  f.field("panSpeed", panSpeed);
  f.field("LimitPan", LimitPan);
  f.field("PanLimitsLeftRight", PanLimitsLeftRight);
  f.field("PanLimitsUpDown", PanLimitsUpDown);
  f.field("xOffset", xOffset);
  f.field("yOffset", yOffset);
  f.field("enableAutomaticOrbiting", enableAutomaticOrbiting);
  f.field("orbitingSpeed", orbitingSpeed);
  f.field("NoObjectsBetween", NoObjectsBetween);
  f.field("EnableGroundHovering", EnableGroundHovering);
  f.field("GroundHoverDistance", GroundHoverDistance);
  f.field("uiBlocking", uiBlocking);
  f.field("ignoreTimeScale", ignoreTimeScale);
  f.field("usedTime", usedTime);
  f.field("InputSelection", InputSelection);
  f.field("useTouch", useTouch);
  f.field("tempPanPosition", tempPanPosition);
  f.field("velocityPanX", velocityPanX);
  f.field("velocityPanY", velocityPanY);
  f.field("doOrbit", doOrbit);
  f.field("eventSystem", eventSystem);
  f.field("resetPan", resetPan);
  f.field("resetDist", resetDist);
  f.property("resetRotation", EulerOf(resetRotation), SetEuler(resetRotation));
  f.field("timer", timer);
  f.field("determinicticSpeed", determinicticSpeed);
  f.op("ResetPosition", &Orbit::ResetPosition);
  f.op("ResetValues", &Orbit::ResetValues);
}

void Orbit::Start() {
  ApplyStoredQuality();
  mainCamera = GetComponent<Camera>();
  // Decided once, here. TouchNow reads it for MOUSE and TOUCH but counts fingers under AUTOMATIC.
  useTouch = InputSelection != MOUSE;
  Vector3 angles = transform().eulerAngles();
  rotationYAxis = SignedAngle(angles.y);
  rotationXAxis = SignedAngle(angles.x);
  // Until the first orbit step the camera keeps the pose it was placed in.
  rotation = transform().rotation();
  lerpDistance = distance;
  // HoverAboveGround overwrites yMinLimit near the ground, so the scene's own limit is kept here
  // to be restored.
  storedLimit = yMinLimit;
  if (auto* panCamera = gameObject()->GetComponentInChildren<Camera>()) targetPanCam = panCamera->gameObject();
  eventSystem = engine().eventSystem();
}

void Orbit::ApplyStoredQuality() {
  PlainStore& plain = PlainPrefs(*this);
  // A missing level is written to the store as well as applied, so later readers find the same
  // value.
  if (!plain.HasKey(keys::kQualityLevel)) plain.SetInt(keys::kQualityLevel, kUltraQuality);
  engine().quality().level = plain.GetInt(keys::kQualityLevel, 0);
}

void Orbit::Update() {
  if (!eventSystem) eventSystem = engine().eventSystem();
  // Set while a UI object is selected, wherever the pointer is. The steps in LateUpdate use this
  // value.
  uiBlocking = eventSystem && eventSystem->currentSelectedGameObject;
  TrackTouchTiming();
}

void Orbit::TrackTouchTiming() {
  const Input& in = engine().input();
  double now = engine().time().unscaledTime;
  if (in.touchCount() == 0) {
    trackedFinger_ = -1;
    return;
  }
  const Touch& t = in.GetTouch(0);
  if (t.fingerId != trackedFinger_ || t.phase == TouchPhase::Began) {
    trackedFinger_ = t.fingerId;
    // Dated back by one frame, so a finger that moves in the frame it is first seen measures one
    // frame of travel time instead of zero.
    touchChangedAt_ = now - engine().time().unscaledDeltaTime;
  }
  if (!(t.deltaPosition == Vector2{})) {
    // The time since the finger last moved, not the frame time: touch reports may arrive less
    // often than frames, and their travel covers the whole gap.
    touchDeltaTime_ = static_cast<float>(now - touchChangedAt_);
    touchChangedAt_ = now;
  }
}

void Orbit::LateUpdate() {
  GatherMouse();
  // Makes a drag across the same share of the screen turn about as far at different resolutions:
  // xSpeed 10 on a screen 960 wide gives 5.
  determinicticSpeed = xSpeed * static_cast<float>(engine().input().screenWidth) / kReferenceScreenWidth;
  const Time& time = engine().time();
  timer += ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
  const float step = time.fixedDeltaTime;
  // A long frame catches up a few steps and lets the rest go, as the engine's fixed steps
  // do: a frame of minutes must not turn into millions of camera steps.
  for (int steps = 0; step > 0 && timer >= step; ++steps) {
    // With a step of 0.02 and 1 second on the timer, 16 steps use 0.32 and the other 0.68 is
    // dropped.
    if (steps == kMaxStepsPerFrame) {
      timer = 0;
      break;
    }
    timer -= step;
    OrbitStep();
  }
  // Runs after the steps, so the captured reset pose includes whatever the first frame's steps did
  // to the camera.
  if (!captured_) {
    captured_ = true;
    if (targetPanCam) resetPan = targetPanCam->transform().localPosition();
    resetDist = distance;
    resetRotation = transform().rotation();
  }
}

void Orbit::GatherMouse() {
  const Input& in = engine().input();
  if (KeyCodeHeld(in, orbitKey)) pendingOrbit_ = pendingOrbit_ + MouseAxes(in);
  if (KeyCodeHeld(in, panKey)) pendingPan_ = pendingPan_ + MouseAxes(in);
  pendingScroll_ += ScrollAxis(in);
}

// Automatic input follows the fingers while there are any and the mouse otherwise, so
// one camera serves a phone and a desktop.
bool Orbit::TouchNow() const {
  if (InputSelection == AUTOMATIC) return engine().input().touchCount() > 0;
  return useTouch;
}

void Orbit::OrbitStep() {
  if (!target) return;
  // Each step stands for one fixed step of time, whatever the frame took: that is what
  // makes the smoothing and the inertia the same at every frame rate.
  const float t = engine().time().fixedDeltaTime;
  // The order below matters: Rotate needs this step's velocities, and Place needs the final
  // rotation and distance.
  usedTime = t;
  if (TouchNow())
    TouchInput(t);
  else
    MouseInput();
  Rotate();
  PanInput(t);
  AvoidObstacles(t);
  HoverAboveGround();
  Place(t);
  Damp(t);
  Pan(t);
}

void Orbit::MouseInput() {
  const Input& in = engine().input();
  doOrbit = KeyCodeHeld(in, orbitKey);
  // Taking the travel and zeroing it keeps a second step in the same frame from applying it again.
  // It is drained even while the UI blocks, so the camera does not jump when the block ends.
  Vector2 motion = std::exchange(pendingOrbit_, Vector2{});
  if (!uiBlocking) {
    if (!limitToXAxis) velocityX += determinicticSpeed * motion.x * kMouseOrbitFactor;
    if (!limitToYAxis) velocityY += determinicticSpeed * motion.y * kMouseOrbitFactor;
  }
  float scroll = std::exchange(pendingScroll_, 0.f);
  // One wheel notch is 0.1 on the axis, so at zoomSpeed 1 it changes distance by -0.5, from 5 to
  // 4.5.
  if (enableZooming) distance = Clamp(distance + scroll * zoomSpeed * kScrollZoomFactor, distanceMin, distanceMax);
}

void Orbit::TouchInput(float t) {
  const Input& in = engine().input();
  if (in.touchCount() == 0) return;
  // The step's share of the finger's last travel: a 0.02 step over a travel time of 0.019 gives 1.
  // The added 0.001 avoids division by zero before any movement has been timed.
  const float k = t / (touchDeltaTime_ + 0.001f);
  if (in.touchCount() == 1 && !uiBlocking) {
    Vector2 d = in.GetTouch(0).deltaPosition;
    if (!limitToXAxis) velocityX += determinicticSpeed * d.x * k * kTouchOrbitFactor;
    if (!limitToYAxis) velocityY += determinicticSpeed * d.y * k * kTouchOrbitFactor;
  } else if (in.touchCount() == 2) {
    const Touch& a = in.GetTouch(0);
    const Touch& b = in.GetTouch(1);
    float previousSpan = (PreviousPosition(a) - PreviousPosition(b)).Magnitude();
    float currentSpan = (a.position - b.position).Magnitude();
    if (enableZooming && !uiBlocking) {
      // Spreading the fingers from 200 to 201 pixels gives -100000, clamped to distanceMin. An
      // unchanged span leaves the goal at the current distance.
      float goal = Clamp(distance + (previousSpan - currentSpan) * kPinchGain * zoomSpeed, distanceMin, distanceMax);
      // With zoomSpeed 1, smoothTime 2 and a 0.02 step the fraction is 0.004, so distance 5
      // heading for 3 becomes 4.992.
      distance = mathf::Lerp(distance, goal, zoomSpeed * t * smoothTime * 0.1f);
    }
  }
}

void Orbit::Rotate() {
  // Velocities are degrees per step, so no time factor is applied here.
  rotationYAxis += velocityX;
  rotationXAxis -= velocityY;
  // A pair of limits that are both zero means no limit on that axis. Otherwise the angle is
  // clamped, not wrapped.
  if (!(yMinLimit == 0 && yMaxLimit == 0)) rotationXAxis = Clamp(rotationXAxis, yMinLimit, yMaxLimit);
  if (!(xMinLimit == 0 && xMaxLimit == 0)) rotationYAxis = Clamp(rotationYAxis, xMinLimit, xMaxLimit);
  if (useable && EnableOrbiting) rotation = Quaternion::Euler(rotationXAxis, rotationYAxis, 0);
}

void Orbit::PanInput(float t) {
  // Drained before the early return, so travel made while panning is off or blocked is not applied
  // later.
  Vector2 motion = std::exchange(pendingPan_, Vector2{});
  if (!enablePanning || !useable || uiBlocking) return;
  const Input& in = engine().input();
  if (!TouchNow()) {
    velocityPanX += panSpeed * motion.x * kMouseOrbitFactor;
    velocityPanY += panSpeed * motion.y * kMouseOrbitFactor;
    return;
  }
  const float k = t / (touchDeltaTime_ + 0.001f);
  auto travel = [&](const Touch& touch) { return touch.deltaPosition * (panSpeed * k * kTouchPanFactor); };
  // One finger pans if panKey is pointer button 0; any other key needs two. Averaging the two
  // makes opposite movements, as in a pinch, cancel out.
  if (panKey != kPointerButton0 && in.touchCount() == 2) {
    Vector2 pan = (travel(in.GetTouch(0)) + travel(in.GetTouch(1))) * 0.5f;
    velocityPanX += pan.x;
    velocityPanY += pan.y;
  } else if (panKey == kPointerButton0 && in.touchCount() == 1) {
    Vector2 pan = travel(in.GetTouch(0));
    velocityPanX += pan.x;
    velocityPanY += pan.y;
  }
}

void Orbit::AvoidObstacles(float t) {
  if (!NoObjectsBetween) return;
  Vector3 from = target->transform().position();
  Vector3 toCamera = transform().position() - from;
  float length = toCamera.Magnitude();
  RaycastHit hit;
  // The ray runs to where the previous step left the camera. The length check guards the division
  // when camera and target coincide.
  if (length > 0 && engine().Raycast(from, toCamera / length, hit, length))
    distance = mathf::Lerp(distance, std::max(distance - hit.distance, distanceMin), t * smoothTime * 0.5f);
}

void Orbit::HoverAboveGround() {
  if (!EnableGroundHovering) return;
  RaycastHit hit;
  // With nothing below, the pitch limit stays as it was.
  if (!engine().Raycast(transform().position(), {0, -1, 0}, hit)) return;
  if (hit.distance > GroundHoverDistance)
    yMinLimit = storedLimit;
  else if (hit.distance < GroundHoverDistance)
    yMinLimit = rotationXAxis;
}

void Orbit::Place(float t) {
  // Eases towards distance, covering 0.04 of the gap per 0.02 step at smoothTime 2: from 10
  // towards 5 gives 9.8.
  lerpDistance = mathf::Lerp(lerpDistance, distance, smoothTime * t);
  transform().set_rotation(rotation);
  // The offsets are added along world axes and do not turn with the camera.
  transform().set_position(target->transform().position() + rotation * Vector3{0, 0, -lerpDistance} +
                           Vector3{xOffset, yOffset, 0});
}

void Orbit::Damp(float t) {
  // The pull to zero below also acts on this, so the spin settles under orbitingSpeed: near 0.49
  // of it with smoothTime 2 and a 0.02 step.
  if (enableAutomaticOrbiting) velocityX = mathf::Lerp(velocityX, orbitingSpeed, t * smoothTime);
  velocityX = mathf::Lerp(velocityX, 0, t * smoothTime);
  velocityY = mathf::Lerp(velocityY, 0, t * smoothTime);
}

void Orbit::Pan(float t) {
  // Pan velocities are not damped: they add up to a goal that the pan camera eases to and holds.
  // Scaling by distance makes the pan larger when zoomed out.
  tempPanPosition = {velocityPanX * distance / kPanDistanceDivisor, velocityPanY * distance / kPanDistanceDivisor, 0};
  if (!targetPanCam || !useable || !enablePanning) return;
  Transform& cam = targetPanCam->transform();
  Vector3 local = Vector3::Lerp(cam.localPosition(), tempPanPosition, mathf::Clamp01(t * smoothTime * 1.5f));
  if (LimitPan) {
    local.x = Clamp(local.x, PanLimitsLeftRight.x, PanLimitsLeftRight.y);
    local.y = Clamp(local.y, PanLimitsUpDown.x, PanLimitsUpDown.y);
  }
  cam.set_localPosition(local);
}

void Orbit::ResetPosition() {
  transform().set_rotation(resetRotation);
  tempPanPosition = resetPan;
  if (targetPanCam) targetPanCam->transform().set_localPosition(resetPan);
  distance = resetDist;
  // Must come last, as it derives angles from the restored rotation and pan velocities from the
  // restored pan and distance. The next step then moves the camera itself.
  ResetValues();
}

void Orbit::ResetValues() {
  Vector3 angles = transform().eulerAngles();
  rotationYAxis = SignedAngle(angles.y);
  rotationXAxis = SignedAngle(angles.x);
  velocityX = velocityY = 0;
  // At zero distance the pan cannot be inverted, so the pan velocities keep their values.
  if (distance != 0) {
    // The inverse of the pan placement, so the next step keeps the camera where it is.
    velocityPanX = tempPanPosition.x * kPanDistanceDivisor / distance;
    velocityPanY = tempPanPosition.y * kPanDistanceDivisor / distance;
  }
}

}  // namespace trelvona
