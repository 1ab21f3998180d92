#pragma once
// A simple orbit for the menu camera: drag with the pointer button (a touch counts as
// the primary one) to turn around the target, scroll to zoom, or hold Control and Alt
// with the button and drag up and down to zoom.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

class MainCameraOrbit : public Component {
  TRELVONA_COMPONENT(MainCameraOrbit)
 public:
  Ref<GameObject> target;
  Vector3 targetOffset;
  float distance = 5, maxDistance = 20, minDistance = 0.6f;
  float xSpeed = 200, ySpeed = 200;
  int yMinLimit = -80, yMaxLimit = 80;
  int zoomRate = 40;
  float panSpeed = 0.3f;
  float zoomDampening = 5;
  float xDeg = 0, yDeg = 0;
  float currentDistance = 0, desiredDistance = 0;
  Quaternion currentRotation, desiredRotation, rotation;
  Vector3 position;
  Quaternion initRotation;
  Vector3 initPosition, initTargetPosition;
  int mouseButton = 0;

  void Describe(Fields& f) override;
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void Init();
  static float ClampAngle(float angle, float min, float max);

 private:
  bool PointerHeld() const;
  Vector2 PointerMotion() const;
};

}  // namespace trelvona
