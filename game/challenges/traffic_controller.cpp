/*
 * Brings the city's traffic in line with the setting, by a different route in each city. The day
 * city shows or hides the traffic objects and loads or destroys the cars, while the night city
 * switches pooling on its AI traffic. Start goes by the stored value, and TrafficOn by the toggle.
 * In multiplayer Awake removes the objects and Start does nothing.
 */
#include "game/challenges/traffic_controller.h"

#include "game/challenges/challenge_rules.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/toggle.h"
#include "platform/traffic/ai_traffic_controller.h"
#include "platform/traffic/traffic_system.h"

namespace trelvona {

using namespace challenges;

void TrafficController::Describe(Fields& f) {
  f.field("on", on);
  f.field("trafficSystem", trafficSystem);
  f.field("RoadMark", RoadMark);
  f.op("TrafficOn", &TrafficController::TrafficOn);
  f.op("EnableAllCars", &TrafficController::EnableAllCars);
  f.op("DisableAllCars", &TrafficController::DisableAllCars);
}

void TrafficController::Awake() {
  if (GameMode(*this) != keys::kGameModeMultiplayer) return;
  // Pointers to the fields themselves, so that clearing the reference in the loop clears the
  // member and later calls find null instead of a destroyed object.
  for (Ref<GameObject>* o : {&trafficSystem, &RoadMark}) {
    if (!*o) continue;
    (*o)->SetActive(false);
    engine().Destroy(*o);
    *o = nullptr;
  }
}

void TrafficController::Start() {
  if (GameMode(*this) == keys::kGameModeMultiplayer) return;
  // Only 0 and 1 are acted on; another stored value leaves the scene's traffic as it was set.
  int stored = PlainPrefs(*this).GetInt(keys::kTrafficSystem);
  int city = CityOf(*this);
  if (stored == 1 && city == kDayCity) {
    ShowDayTraffic();
    if (on) on->set_isOn(true);
  }
  if (stored == 0 && city == kDayCity) {
    ClearDayTraffic();
    if (on) on->set_isOn(false);
  }
  if (stored == 1 && city == kNightCity) EnableAllCars();
  if (stored == 0 && city == kNightCity) DisableAllCars();
}

void TrafficController::ShowDayTraffic() {
  SetActive(RoadMark, true);
  // The system is activated before its cars are loaded.
  SetActive(trafficSystem, true);
  if (auto* traffic = FindComponentOn<TrafficSystem>(trafficSystem)) traffic->LoadCars(0);
}

void TrafficController::ClearDayTraffic() {
  SetActive(RoadMark, false);
  SetActive(trafficSystem, false);
  // The car container is looked up by name and destroyed as well, because hiding the traffic
  // system is a separate step.
  if (GameObject* container = engine().Find(TrafficSystem::kContainerName)) engine().Destroy(container);
}

void TrafficController::EnableAllCars() {
  if (auto* traffic = FindComponentOn<AITrafficController>(trafficSystem)) traffic->usePooling = true;
}

void TrafficController::DisableAllCars() {
  if (auto* traffic = FindComponentOn<AITrafficController>(trafficSystem)) {
    traffic->usePooling = false;
    // With pooling off, the cars already on the road are sent to the pool too.
    traffic->MoveAllCarsToPool();
  }
}

void TrafficController::TrafficOn() {
  Log::Debug(std::to_string(PlainPrefs(*this).GetInt(keys::kTrafficSystem)));
  // The toggle decides here and the stored value is only logged. A missing toggle counts as off.
  bool wanted = on && on->isOn();
  int city = CityOf(*this);
  if (city == kDayCity) {
    if (wanted)
      ShowDayTraffic();
    else
      ClearDayTraffic();
  } else if (city == kNightCity) {
    SetActive(trafficSystem, wanted);
    if (wanted)
      EnableAllCars();
    else
      DisableAllCars();
  }
}

}  // namespace trelvona
