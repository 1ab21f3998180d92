/*
 * Poses this object around the target car, reading the car's transform and writing its own.
 * LateUpdate works out the pose the current view wants and eases towards it. SetTarget and
 * ChangeCamera move nothing themselves; they raise snap_, and the next update with a target lands
 * there at once.
 */
#include "platform/vehicle/vehicle_camera.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void VehicleCamera::Describe(Fields& f) {
  f.field("target", target);
  f.field("cameraMode", cameraMode);
  f.field("distance", distance);
  f.field("height", height);
  f.field("followSharpness", followSharpness);
  f.field("driverEye", driverEye);
  f.field("topHeight", topHeight);
  f.op("SetTarget", &VehicleCamera::SetTarget);
  f.op("ChangeCamera", &VehicleCamera::ChangeCamera);
}

void VehicleCamera::SetTarget(GameObject* car) {
  target = car;
  snap_ = true;
}

void VehicleCamera::ChangeCamera() {
  cameraMode = (cameraMode + 1) % kModeCount;
  snap_ = true;
}

void VehicleCamera::LateUpdate() {
  // An online car goes when its room connection drops, before anything retargets us.
  if (!target) return;
  Transform& car = target->transform();
  Transform& self = transform();
  Vector3 wantPos;
  Quaternion wantRot;
  switch (cameraMode) {
    case kFirstPerson:
      // Rigidly in the seat: smoothing would make the cockpit swim.
      self.set_position(car.TransformPoint(driverEye));
      self.set_rotation(car.rotation());
      snap_ = false;
      return;
    case kTop:
      wantPos = car.position() + Vector3{0, topHeight, 0};
      // World up is parallel to a view straight down, so the car's heading serves as up instead.
      wantRot = Quaternion::LookRotation(Vector3{0, -1, 0}, car.forward());
      break;
    default: {
      Vector3 flat = car.forward();
      flat.y = 0;
      flat = flat.Normalized();
      // A car standing on its nose has no level heading, and without one the camera would lose its
      // distance behind.
      if (flat == Vector3::Zero()) flat = Vector3::Forward();
      wantPos = car.position() - flat * distance + Vector3{0, height, 0};
      wantRot = Quaternion::LookRotation((car.position() + Vector3{0, 1, 0}) - wantPos);
      break;
    }
  }
  // Same pace at any frame rate: sharpness 8 over 0.02 s closes about 15 % of the gap.
  float t = snap_ ? 1.f : 1.f - std::exp(-followSharpness * engine().time().deltaTime);
  self.set_position(Vector3::Lerp(self.position(), wantPos, t));
  self.set_rotation(Quaternion::Slerp(self.rotation(), wantRot, t));
  snap_ = false;
}

}  // namespace trelvona
