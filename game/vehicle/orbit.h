#pragma once
// A camera that the player turns around a target by dragging (touch or mouse), zooms by
// pinching or scrolling and pans, with inertia, zoom limits and obstacle and ground
// avoidance. It steps at the physics fixed rate so it feels the same at any frame rate,
// and applies the stored graphics quality when it starts.
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Camera;
class EventSystem;

class Orbit : public Component {
  TRELVONA_COMPONENT(Orbit)
 public:
  enum InputType { AUTOMATIC = 0, MOUSE = 1, TOUCH = 2 };

  Ref<GameObject> target;
  bool useable = true;
  bool EnableOrbiting = true;
  Ref<Camera> mainCamera;
  int orbitKey = 0;
  float xSpeed = 10;
  float distance = 5, lerpDistance = 0;
  float distanceMin = 3, distanceMax = 15;
  bool limitToXAxis = false, limitToYAxis = false;
  float yMinLimit = -20, yMaxLimit = 80;
  float xMinLimit = -360, xMaxLimit = 360;
  float storedLimit = 0;
  float smoothTime = 2;
  float rotationYAxis = 0, rotationXAxis = 0;
  Quaternion rotation;
  float velocityX = 0, velocityY = 0;
  bool enableZooming = true;
  float zoomSpeed = 1;
  bool enablePanning = false;
  Ref<GameObject> targetPanCam;
  int panKey = 0;
  float panSpeed = 1;
  bool LimitPan = false;
  Vector2 PanLimitsLeftRight, PanLimitsUpDown;
  float xOffset = 0, yOffset = 0;
  bool enableAutomaticOrbiting = false;
  float orbitingSpeed = 1;
  bool NoObjectsBetween = false;
  bool EnableGroundHovering = true;
  float GroundHoverDistance = 5;
  bool uiBlocking = false;
  bool ignoreTimeScale = true;
  float usedTime = 0;
  InputType InputSelection = AUTOMATIC;
  bool useTouch = false;
  Vector3 tempPanPosition;
  float velocityPanX = 0, velocityPanY = 0;
  bool doOrbit = false;
  Ref<EventSystem> eventSystem;
  Vector3 resetPan;
  float resetDist = 0;
  Quaternion resetRotation;
  float timer = 0;
  float determinicticSpeed = 0;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void ResetPosition();
  void ResetValues();

 private:
  void ApplyStoredQuality();
  void OrbitStep();
  void MouseInput();
  void TouchInput(float t);
  void Rotate();
  void PanInput(float t);
  void AvoidObstacles(float t);
  void HoverAboveGround();
  void Place(float t);
  void Damp(float t);
  void Pan(float t);
  void TrackTouchTiming();
  void GatherMouse();
  bool TouchNow() const;

  bool captured_ = false;
  // When touch 0 last moved, so a step can scale its travel by how long it took.
  int trackedFinger_ = -1;
  double touchChangedAt_ = 0;
  float touchDeltaTime_ = 0;
  // Mouse travel and wheel since the last step: a frame may run no step, or several.
  Vector2 pendingOrbit_, pendingPan_;
  float pendingScroll_ = 0;
};

}  // namespace trelvona
