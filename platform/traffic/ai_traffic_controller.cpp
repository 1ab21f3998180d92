/*
 * Runs a fixed fleet by moving cars between two parent objects, so their child counts are the only
 * record of which cars are driving. A timer in Update releases at most one car per interval, and
 * the pool operation sends them all back.
 */
#include "platform/traffic/ai_traffic_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/traffic/traffic_car.h"
#include "platform/traffic/traffic_spawner.h"
#include "platform/traffic/traffic_waypoint.h"

namespace trelvona {

void AITrafficController::Describe(Fields& f) {
  f.field("lanes", lanes);
  f.field("carCount", carCount);
  f.field("usePooling", usePooling);
  f.field("spawnInterval", spawnInterval);
  f.field("seed", seed);
  f.field("spawnClearance", spawnClearance);
  f.op("MoveAllCarsToPool", &AITrafficController::MoveAllCarsToPool);
  f.property("carsOnRoad", [this] { return Value::Number(CarsOnRoad()); });
}

// The fleet is made once and starts pooled; the road and the pool are scene roots so
// hiding this object does not hide the cars.
void AITrafficController::Awake() {
  road_ = engine().CreateObject(kRoadName);
  pool_ = engine().CreateObject(kPoolName);
  pool_->SetActive(false);
  for (int i = 0; i < carCount; ++i) {
    GameObject* o = TrafficCar::Build(engine(), "AITrafficCar" + std::to_string(i), pool_);
    // Seed 1 gives car 3 the number 7922; the unsigned arithmetic wraps instead of overflowing.
    o->GetComponent<TrafficCar>()->Seed(static_cast<unsigned>(seed) * 7919u + static_cast<unsigned>(i));
  }
}

void AITrafficController::Update() {
  if (!usePooling || !pool_ || pool_->childCount() == 0) return;
  sinceSpawn_ += engine().time().deltaTime;
  if (sinceSpawn_ < spawnInterval) return;
  // Starting again from zero means a long frame still releases one car, and a failed attempt waits
  // a full interval.
  sinceSpawn_ = 0;
  ReleaseOne();
}

void AITrafficController::ReleaseOne() {
  auto onRoad = road_->GetComponentsInChildren<TrafficCar>();
  // The start index advances even when no point is free, so the next attempt passes a different
  // one.
  TrafficWaypoint* at =
      FreeSpawnPoint(WaypointsUnder(lanes), onRoad, nextStart_++, static_cast<size_t>(carCount), spawnClearance);
  if (!at) return;
  GameObject* car = pool_->GetChild(0);
  car->SetParent(road_);
  car->GetComponent<TrafficCar>()->PlaceOn(at);
}

void AITrafficController::MoveAllCarsToPool() {
  if (!road_ || !pool_) return;
  // Reparenting shrinks the child list, so child 0 is taken each time; a rising index would skip
  // cars.
  while (road_->childCount() > 0) {
    GameObject* car = road_->GetChild(0);
    car->GetComponent<TrafficCar>()->speed = 0;
    car->SetParent(pool_);
  }
}

int AITrafficController::CarsOnRoad() const { return road_ ? road_->childCount() : 0; }

}  // namespace trelvona
