#pragma once
// The camera that follows the player's car, with its views: behind the car (chase), in
// the driver's seat (first person), high above (top). ChangeCamera steps to the next.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

class VehicleCamera : public Component {
  TRELVONA_COMPONENT(VehicleCamera)
 public:
  enum Mode { kChase = 0, kFirstPerson = 1, kTop = 2, kModeCount = 3 };

  Ref<GameObject> target;  // the followed car
  int cameraMode = kChase;
  float distance = 6;
  float height = 2;
  float followSharpness = 8;  // per second; higher follows tighter
  Vector3 driverEye{-0.35f, 1.15f, 0.1f};
  float topHeight = 25;

  void Describe(Fields& f) override;
  void LateUpdate() override;
  void SetTarget(GameObject* car);
  void ChangeCamera();
  bool firstPerson() const { return cameraMode == kFirstPerson; }

 private:
  bool snap_ = true;  // jump straight to the next pose (new target, new view)
};

}  // namespace trelvona
