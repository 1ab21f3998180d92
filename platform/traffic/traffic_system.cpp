/*
 * Tops the container up to carCount cars, either at start or through the LoadCars operation. Cars
 * already there count, so a repeated call adds only the missing ones. Each new car joins the local
 * list at once, which keeps the next search away from it.
 */
#include "platform/traffic/traffic_system.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/traffic/traffic_car.h"
#include "platform/traffic/traffic_spawner.h"
#include "platform/traffic/traffic_waypoint.h"

namespace trelvona {

void TrafficSystem::Describe(Fields& f) {
  f.field("lanes", lanes);
  f.field("carCount", carCount);
  f.field("loadCarsOnStart", loadCarsOnStart);
  f.field("seed", seed);
  f.field("spawnClearance", spawnClearance);
  f.op("LoadCars", &TrafficSystem::LoadCars);
}

void TrafficSystem::Start() {
  if (loadCarsOnStart) LoadCars(0);
}

void TrafficSystem::LoadCars(int firstWaypoint) {
  GameObject* container = engine().Find(kContainerName);
  if (!container) container = engine().CreateObject(kContainerName);
  auto waypoints = WaypointsUnder(lanes);
  auto cars = container->GetComponentsInChildren<TrafficCar>(true);
  // A negative index starts at 0; one past the end wraps around in the search.
  size_t start = firstWaypoint > 0 ? static_cast<size_t>(firstWaypoint) : 0;
  while (static_cast<int>(cars.size()) < carCount) {
    TrafficWaypoint* at = FreeSpawnPoint(waypoints, cars, start, static_cast<size_t>(carCount), spawnClearance);
    if (!at) {
      Log::Debug("TrafficSystem: no free lane left for more traffic");
      break;
    }
    GameObject* o = TrafficCar::Build(engine(), "TrafficCar" + std::to_string(cars.size()), container);
    auto* car = o->GetComponent<TrafficCar>();
    // The car's number is mixed into the seed, so cars draw from different seeds yet repeat from
    // run to run: with seed 1 the third car gets 7921. This must precede PlaceOn, which already
    // draws a branch.
    car->Seed(static_cast<unsigned>(seed) * 7919u + static_cast<unsigned>(cars.size()));
    car->PlaceOn(at);
    cars.push_back(car);
  }
}

}  // namespace trelvona
