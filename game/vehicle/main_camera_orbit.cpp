#include "game/vehicle/main_camera_orbit.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/pointer_input.h"
#include "game/vehicle/rotation_field.h"
#include "platform/engine/engine.h"

namespace trelvona {

namespace {

constexpr float kDragFactor = 0.02f;
constexpr float kChordZoomFactor = 0.125f;

float AngleBetween(const Vector3& a, const Vector3& b) {
  float m = a.Magnitude() * b.Magnitude();
  if (m < 1e-12f) return 0;
  return std::acos(std::clamp(Vector3::Dot(a, b) / m, -1.f, 1.f)) * mathf::kRad2Deg;
}

Quaternion LerpComponents(const Quaternion& a, Quaternion b, float t) {
  t = mathf::Clamp01(t);
  // q and -q are the same rotation; take the one on a's side so the blend goes the short way.
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = Quaternion{-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .Normalized();
}

}  // namespace

void MainCameraOrbit::Describe(Fields& f) {
  f.field("target", target);
  f.field("targetOffset", targetOffset);
  f.field("distance", distance);
  f.field("maxDistance", maxDistance);
  f.field("minDistance", minDistance);
  f.field("xSpeed", xSpeed);
  f.field("ySpeed", ySpeed);
  f.field("yMinLimit", yMinLimit);
  f.field("yMaxLimit", yMaxLimit);
  f.field("zoomRate", zoomRate);
  f.field("panSpeed", panSpeed);
  f.field("zoomDampening", zoomDampening);
  f.field("xDeg", xDeg);
  f.field("yDeg", yDeg);
  f.field("currentDistance", currentDistance);
  f.field("desiredDistance", desiredDistance);
  f.property("currentRotation", EulerOf(currentRotation), SetEuler(currentRotation));
  f.property("desiredRotation", EulerOf(desiredRotation), SetEuler(desiredRotation));
  f.property("rotation", EulerOf(rotation), SetEuler(rotation));
  f.field("position", position);
  f.property("initRotation", EulerOf(initRotation));
  f.field("initPosition", initPosition);
  f.field("initTargetPosition", initTargetPosition);
  f.field("mouseButton", mouseButton);
  f.op("Init", &MainCameraOrbit::Init);
}

void MainCameraOrbit::OnEnable() { Init(); }

void MainCameraOrbit::Start() {
  Init();
  initTargetPosition = target->transform().position();
}

void MainCameraOrbit::Init() {
  Transform& self = transform();
  initPosition = self.position();
  initRotation = self.rotation();
  if (!target) {
    target = engine().CreateObject("Cam Target");
    target->transform().set_position(self.position() + self.forward() * distance);
  }
  distance = Vector3::Distance(self.position(), target->transform().position());
  currentDistance = desiredDistance = distance;
  rotation = currentRotation = desiredRotation = self.rotation();
  xDeg = AngleBetween(Vector3::Right(), self.right());
  yDeg = AngleBetween(Vector3::Up(), self.up());
}

float MainCameraOrbit::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::min(std::max(angle, min), max);
}

bool MainCameraOrbit::PointerHeld() const {
  const Input& in = engine().input();
  return in.GetMouseButton(mouseButton) || (mouseButton == 0 && in.touchCount() > 0);
}

Vector2 MainCameraOrbit::PointerMotion() const {
  const Input& in = engine().input();
  if (mouseButton == 0 && in.touchCount() > 0) return in.GetTouch(0).deltaPosition * kMouseAxisPerPixel;
  return MouseAxes(in);
}

void MainCameraOrbit::LateUpdate() {
  const Input& in = engine().input();
  const float dt = engine().time().deltaTime;
  if (!target) return;
  if (PointerHeld() && in.GetKey(kLeftAltName) && in.GetKey(kLeftControlName)) {
    desiredDistance -=
        PointerMotion().y * dt * static_cast<float>(zoomRate) * kChordZoomFactor * std::fabs(desiredDistance);
  } else if (PointerHeld()) {
    Vector2 motion = PointerMotion();
    xDeg += motion.x * xSpeed * kDragFactor;
    yDeg -= motion.y * ySpeed * kDragFactor;
    yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    desiredRotation = Quaternion::Euler(yDeg, xDeg, 0);
    currentRotation = transform().rotation();
    rotation = LerpComponents(currentRotation, desiredRotation, dt * zoomDampening);
    transform().set_rotation(rotation);
  }
  desiredDistance -= ScrollAxis(in) * dt * static_cast<float>(zoomRate) * std::fabs(desiredDistance);
  desiredDistance = std::min(std::max(desiredDistance, minDistance), maxDistance);
  currentDistance = mathf::Lerp(currentDistance, desiredDistance, dt * zoomDampening);
  position = target->transform().position() - (rotation * Vector3::Forward() * currentDistance + targetOffset);
  transform().set_position(position);
}

}  // namespace trelvona
