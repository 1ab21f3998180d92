#include "game/vehicle/mobile_buttons.h"

#include <algorithm>

#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/traffic/lane_graph.h"
#include "platform/vehicle/joystick.h"
#include "platform/vehicle/press_hold_button.h"
#include "platform/vehicle/steering_wheel.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_registry.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {

namespace {

// Only touches a widget whose state differs, so a hidden widget is not re-hidden (and
// its OnDisable, which drops a held press, does not run) every frame.
void Show(GameObject* widget, bool on) {
  if (widget && widget->activeSelf() != on) widget->SetActive(on);
}
void Show(Component* widget, bool on) {
  if (widget) Show(widget->gameObject(), on);
}

// A widget on a canvas is placed by its rect, the position counted from its anchors;
// anything else by its transform.
Vector3 WidgetPosition(const Component* widget) {
  if (auto* rect = widget->gameObject()->GetComponent<RectTransform>())
    return {rect->anchoredPosition.x, rect->anchoredPosition.y, 0};
  return widget->transform().position();
}
struct Anchors {
  Vector2 min{0.5f, 0.5f}, max{0.5f, 0.5f};
  bool operator==(const Anchors&) const = default;
};
Anchors WidgetAnchors(const Component* widget) {
  if (auto* rect = widget->gameObject()->GetComponent<RectTransform>()) return {rect->anchorMin, rect->anchorMax};
  return {};
}
void PlaceWidget(Component* widget, const Vector3& at, const Anchors& anchors) {
  if (auto* rect = widget->gameObject()->GetComponent<RectTransform>()) {
    rect->anchorMin = anchors.min;
    rect->anchorMax = anchors.max;
    rect->anchoredPosition = {at.x, at.y};
  } else {
    widget->transform().set_position(at);
  }
}

constexpr float kResetLift = 3;    // units straight up
constexpr float kLaneDrop = 0.5f;  // above a lane, so the car settles onto its wheels
constexpr float kResetCooldown = 1.5f;
constexpr float kHornPulse = 0.1f;

}  // namespace

void MobileButtons::Describe(Fields& f) {
  f.field("gasButton", gasButton);
  f.field("gradualGasButton", gradualGasButton);
  f.field("brakeButton", brakeButton);
  f.field("leftButton", leftButton);
  f.field("rightButton", rightButton);
  f.field("steeringWheel", steeringWheel);
  f.field("handbrakeButton", handbrakeButton);
  f.field("NOSButton", NOSButton);
  f.field("NOSButtonSteeringWheel", NOSButtonSteeringWheel);
  f.field("gearButton", gearButton);
  f.field("joystick", joystick);
  f.field("cars", cars);
  f.field("car", car);
  f.field("gasInput", gasInput);
  f.field("brakeInput", brakeInput);
  f.field("leftInput", leftInput);
  f.field("rightInput", rightInput);
  f.field("steeringWheelInput", steeringWheelInput);
  f.field("handbrakeInput", handbrakeInput);
  f.field("NOSInput", NOSInput);
  f.field("gyroInput", gyroInput);
  f.field("joystickInput", joystickInput);
  f.field("canUseNos", canUseNos);
  f.field("check", check);
  f.field("orgBrakeButtonPos", orgBrakeButtonPos);
  f.field("hornCheck", hornCheck);
  f.field("roadLanes", roadLanes);
  f.op("Horn", &MobileButtons::Horn);
  f.op("ResetCar", &MobileButtons::ResetCar);
}

VehicleSettings& MobileButtons::settings() {
  if (!controllerSettings_) controllerSettings_ = &VehicleSettings::For(engine());
  return *controllerSettings_;
}

bool MobileButtons::MobileControls() { return settings().controllerType() == VehicleSettings::ControllerType::Mobile; }

void MobileButtons::Start() {
  if (brakeButton) {
    orgBrakeButtonPos = WidgetPosition(brakeButton);
    Anchors own = WidgetAnchors(brakeButton);
    orgBrakeAnchorMin_ = own.min, orgBrakeAnchorMax_ = own.max;
  }
  CheckController();
  FindCar();
  hornCheck = false;
}

void MobileButtons::FindCar() {
  if (InMultiplayerMode(*this)) {
    car = nullptr;
    for (GameObject* player : engine().FindGameObjectsWithTag(std::string(kPlayerTag)))
      if (OwnedLocally(player)) car = player;
  } else {
    car = DrivenCarUnder(*this, cars);
  }
}

void MobileButtons::OnEnable() {
  auto& registry = VehicleRegistry::For(engine());
  controllerChangedId_ = registry.OnMainControllerChanged([this] { CheckController(); });
  vehicleChangedId_ = registry.OnVehicleChanged([this] { CheckController(); });
}

void MobileButtons::OnDisable() {
  auto& registry = VehicleRegistry::For(engine());
  registry.Unsubscribe(controllerChangedId_);
  registry.Unsubscribe(vehicleChangedId_);
  controllerChangedId_ = vehicleChangedId_ = 0;
}

void MobileButtons::CheckController() {
  if (!VehicleRegistry::For(engine()).activePlayerVehicle()) return;
  if (MobileControls())
    EnableButtons();
  else
    DisableButtons();
}

void MobileButtons::EnableButtons() {
  Show(gasButton, true);
  Show(leftButton, true);
  Show(rightButton, true);
  Show(brakeButton, true);
  Show(steeringWheel, true);
  Show(handbrakeButton, true);
  if (canUseNos) {
    Show(NOSButton, true);
    Show(NOSButtonSteeringWheel, true);
  }
  Show(joystick, true);
}

void MobileButtons::DisableButtons() {
  for (Component* w :
       std::initializer_list<Component*>{gasButton, gradualGasButton, leftButton, rightButton, brakeButton,
                                         steeringWheel, handbrakeButton, NOSButton, NOSButtonSteeringWheel, joystick})
    Show(w, false);
  Show(gearButton, false);
}

float MobileButtons::GetInput(const PressHoldButton* button) { return button ? button->input : 0.f; }

void MobileButtons::Update() {
  if (!MobileControls()) return;
  ArrangeWidgets(settings().mobileController());
  ReadInputs();
  FeedVehicle();
}

void MobileButtons::ShowArrows(bool on) {
  Show(leftButton, on);
  Show(rightButton, on);
}

void MobileButtons::ShowNos(Component* button) { Show(button, canUseNos); }

void MobileButtons::ArrangeWidgets(int kind) {
  // Outside the gyro layout the brake pedal stands at its own place again. Waiting for
  // the returning widget to be hidden is not enough: a controller change shows every
  // widget at once, and the brake would stay on top of the left arrow.
  auto restoreBrake = [this] {
    const Anchors own{orgBrakeAnchorMin_, orgBrakeAnchorMax_};
    if (brakeButton && !(WidgetPosition(brakeButton) == orgBrakeButtonPos && WidgetAnchors(brakeButton) == own))
      PlaceWidget(brakeButton, orgBrakeButtonPos, own);
  };
  switch (kind) {
    case VehicleSettings::kTouchScreen:
      restoreBrake();
      ShowArrows(true);
      Show(steeringWheel, false);
      Show(joystick, false);
      ShowNos(NOSButton);
      gyroInput = 0;
      break;
    case VehicleSettings::kGyro:
      ShowArrows(false);
      Show(steeringWheel, false);
      Show(joystick, false);
      ShowNos(NOSButton);
      // With the arrows gone the brake takes the left arrow's place.
      if (brakeButton && leftButton) PlaceWidget(brakeButton, WidgetPosition(leftButton), WidgetAnchors(leftButton));
      gyroInput = engine().input().acceleration().x * settings().gyroSensitivity;
      break;
    case VehicleSettings::kSteeringWheel:
      ShowArrows(false);
      restoreBrake();
      Show(steeringWheel, true);
      Show(joystick, false);
      Show(NOSButton, false);
      ShowNos(NOSButtonSteeringWheel);
      gyroInput = 0;
      break;
    case VehicleSettings::kJoystick:
      ShowArrows(false);
      Show(steeringWheel, false);
      restoreBrake();
      Show(joystick, true);
      ShowNos(NOSButton);
      gyroInput = 0;
      break;
    default: break;
  }
}

void MobileButtons::ReadInputs() {
  // The two gas pedals add up unclamped; only one is meant to be visible at a time.
  gasInput = GetInput(gasButton) + GetInput(gradualGasButton);
  brakeInput = GetInput(brakeButton);
  leftInput = GetInput(leftButton);
  rightInput = GetInput(rightButton);
  handbrakeInput = GetInput(handbrakeButton);
  NOSInput = std::clamp(GetInput(NOSButton) + GetInput(NOSButtonSteeringWheel), 0.f, 1.f);
  if (steeringWheel) steeringWheelInput = steeringWheel->input;
  if (joystick) joystickInput = joystick->inputHorizontal;
}

void MobileButtons::FeedVehicle() {
  VehicleController* vehicle = VehicleRegistry::For(engine()).activePlayerVehicle();
  if (!vehicle) return;
  canUseNos = vehicle->usesNitrous();
  if (!vehicle->canControl || vehicle->externalController) return;
  vehicle->gasInput = gasInput;
  vehicle->brakeInput = brakeInput;
  vehicle->steerInput = (rightInput - leftInput) + steeringWheelInput + gyroInput + joystickInput;
  vehicle->handbrakeInput = handbrakeInput;
  vehicle->boostInput = NOSInput;
}

void MobileButtons::Horn() {
  // An online car arrives from the room after the controls start: look again. Without a
  // car of ours the horn has nothing to sound and nothing to tell the other players.
  if (!car || car->destroying()) FindCar();
  if (!car) return;
  hornCheck = true;
  if (GameObject* horn = car->FindChild("Horn"))
    if (auto* source = horn->GetComponent<AudioSource>()) source->Play();
  StartCoroutine(HornButton());
}

Routine MobileButtons::HornButton() {
  co_await Seconds{kHornPulse};
  hornCheck = false;
}

// In a city with roads the car goes back onto the nearest lane, upright and facing along
// it, wherever it fell or rolled; without lanes it is lifted and stood up where it is.
bool MobileButtons::PutOnNearestLane() {
  if (!roadLanes) return false;
  auto lane = LaneGraph(roadLanes).Nearest(car->transform().position());
  if (!lane) return false;
  Vector3 p = lane->position + Vector3{0, kLaneDrop, 0};
  Quaternion r = Quaternion::LookRotation(lane->forward);
  if (auto* controller = car->GetComponent<VehicleController>()) {
    controller->Place(p, r);
  } else {
    car->transform().set_position(p);
    car->transform().set_rotation(r);
  }
  return true;
}

void MobileButtons::ResetCar() {
  if (!check || !car) return;
  // A car held at the end of a level stays where the level ended.
  if (auto* controller = car->GetComponent<VehicleController>(); controller && !controller->canControl) return;
  if (PutOnNearestLane()) {
    check = false;
    StartCoroutine(Height());
    return;
  }
  Transform& t = car->transform();
  auto* body = car->GetComponent<Rigidbody>();
  if (body) body->isKinematic = true;
  Vector3 p = t.position();
  t.set_position({p.x, p.y + kResetLift, p.z});
  Vector3 upright{0, t.eulerAngles().y, 0};
  if (Transform* parent = t.parent()) upright = parent->InverseTransformDirection(upright);
  t.set_rotation(Quaternion::Euler(upright));
  if (body) body->isKinematic = false;
  check = false;
  StartCoroutine(Height());
}

Routine MobileButtons::Height() {
  co_await Seconds{kResetCooldown};
  check = true;
  co_await NextFrame{};
}

}  // namespace trelvona
