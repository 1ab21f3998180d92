/*
 * Looks up the player's car anew each frame, by container offline and by tag and ownership online,
 * then writes to whichever texts are set. Without a car or controller the texts keep their last
 * values.
 */
#include "game/vehicle/speedometer.h"

#include <cmath>
#include <string>

#include "game/vehicle/player_car_lookup.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

void Speedometer::Describe(Fields& f) {
  f.field("cars", cars);
  f.field("speedText", speedText);
  f.field("unitText", unitText);
  f.field("gearText", gearText);
}

int Speedometer::Shown(float kmh, int unit) {
  // Drops the sign, so reversing reads as positive: -100 km/h in unit 1 becomes 62.1371 and shows
  // 62. Units other than 1 count as km/h.
  float speed = std::fabs(kmh) * (unit == 1 ? kMphPerKmh : 1.f);
  return static_cast<int>(std::lround(speed));
}

namespace {

GameObject* PlayerCar(const Component& c, GameObject* cars) {
  if (!InMultiplayerMode(c)) return DrivenCarUnder(c, cars);
  for (GameObject* car : c.engine().FindGameObjectsWithTag(std::string(kPlayerTag)))
    if (OwnedLocally(car)) return car;
  return nullptr;
}

}  // namespace

void Speedometer::Update() {
  GameObject* car = PlayerCar(*this, cars);
  auto* controller = car ? car->GetComponent<VehicleController>() : nullptr;
  if (!controller) return;
  int unit = PlainPrefs(*this).GetInt(keys::kKmhMphUnit, 0);
  if (speedText) speedText->text = std::to_string(Shown(controller->speed(), unit));
  if (unitText) unitText->text = unit == 1 ? "MPH" : "KM/H";
  if (gearText) gearText->text = controller->inputs().reverse ? "R" : "D";
}

}  // namespace trelvona
