#pragma once
// The on-screen driving panel: shows the widgets of the chosen mobile controller kind,
// reads them every frame and drives the active player vehicle with what they say. Also
// the horn and the reset-car buttons.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

class PressHoldButton;
class SteeringWheel;
class Joystick;
class VehicleSettings;

class MobileButtons : public Component {
  TRELVONA_COMPONENT(MobileButtons)
 public:
  Ref<PressHoldButton> gasButton;
  Ref<PressHoldButton> gradualGasButton;
  Ref<PressHoldButton> brakeButton;
  Ref<PressHoldButton> leftButton;
  Ref<PressHoldButton> rightButton;
  Ref<SteeringWheel> steeringWheel;
  Ref<PressHoldButton> handbrakeButton;
  Ref<PressHoldButton> NOSButton;
  Ref<PressHoldButton> NOSButtonSteeringWheel;
  Ref<GameObject> gearButton;
  Ref<Joystick> joystick;
  Ref<GameObject> cars;
  Ref<GameObject> car;
  Ref<GameObject> roadLanes;  // the city's lanes: a reset puts the car back on the nearest
  float gasInput = 0, brakeInput = 0, leftInput = 0, rightInput = 0, steeringWheelInput = 0, handbrakeInput = 0,
        NOSInput = 1, gyroInput = 0, joystickInput = 0;
  bool canUseNos = false;
  bool check = true;
  Vector3 orgBrakeButtonPos;
  bool hornCheck = false;

  void Describe(Fields& f) override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void CheckController();
  void EnableButtons();
  void DisableButtons();
  static float GetInput(const PressHoldButton* button);
  void FeedVehicle();
  void Horn();
  void ResetCar();

 private:
  VehicleSettings& settings();
  bool MobileControls();
  void FindCar();
  void ArrangeWidgets(int kind);
  void ShowArrows(bool on);
  void ShowNos(Component* button);
  void ReadInputs();
  bool PutOnNearestLane();
  Routine HornButton();
  Routine Height();

  VehicleSettings* controllerSettings_ = nullptr;
  int vehicleChangedId_ = 0, controllerChangedId_ = 0;
  // The brake's own anchors beside orgBrakeButtonPos: the left arrow it stands in for is
  // anchored to the other side of the screen.
  Vector2 orgBrakeAnchorMin_{0.5f, 0.5f}, orgBrakeAnchorMax_{0.5f, 0.5f};
};

}  // namespace trelvona
