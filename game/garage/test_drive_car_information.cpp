/*
 * Fills the test-drive panel once, when the component starts. The car's name is read from the
 * secure profile and looked up under the cars object. Speed, torque, brakes and drive type then
 * come from its VehicleController, and the mass from its Rigidbody.
 */
#include "game/garage/test_drive_car_information.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/garage/figure_text.h"
#include "game/garage/garage_widgets.h"
#include "platform/engine/log.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

namespace {
void TypeFigure(Text* label, const std::string& value) {
  // Unset labels are skipped, so a panel may leave out some of the figures.
  if (label) TypeText(*label, value, 1.0f, {.ease = Ease::OutSine}, true);
}
}  // namespace

void TestDriveCarInformation::Describe(Fields& f) {
  f.field("maxSpeed", maxSpeed);
  f.field("torque", torque);
  f.field("brakes", brakes);
  f.field("massText", massText);
  f.field("driveChoiceText", driveChoiceText);
  f.field("cars", cars);
}

void TestDriveCarInformation::Start() {
  GameObject* car = FindCar(cars, SecurePrefs(*this).GetString(keys::kTestDriveCar, ""));
  // With no matching car, the labels keep the text the scene gave them.
  if (!car) {
    Log::Debug("TestDriveCarInformation: no test-drive car");
    return;
  }
  if (auto* controller = car->GetComponent<VehicleController>()) {
    TypeFigure(maxSpeed, FormatDecimal(controller->car.maxSpeed));
    TypeFigure(torque, FormatDecimal(controller->car.engineTorque));
    TypeFigure(brakes, FormatDecimal(controller->car.brakeTorque));
    if (driveChoiceText) driveChoiceText->text = DriveTypeName(controller->car.driveType);
  }
  // Read apart from the controller, so a car without a VehicleController still shows its mass.
  if (auto* body = car->GetComponent<Rigidbody>()) TypeFigure(massText, FormatDecimal(body->mass) + " KG");
}

}  // namespace trelvona
