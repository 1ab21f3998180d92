/*
 * Chooses a waypoint for the next car by stepping through the list and testing each candidate
 * against the cars' positions. Nothing is reserved, so a caller must add the placed car to its
 * list before asking again.
 */
#include "platform/traffic/traffic_spawner.h"

#include "platform/engine/game_object.h"
#include "platform/traffic/traffic_car.h"
#include "platform/traffic/traffic_waypoint.h"

namespace trelvona {

namespace {
// Inactive cars do not occupy a waypoint.
bool Free(const TrafficWaypoint* w, const std::vector<TrafficCar*>& cars, float clearance) {
  Vector3 p = w->transform().position();
  for (auto* car : cars)
    if (car->gameObject()->activeInHierarchy() && Vector3::Distance(car->transform().position(), p) < clearance)
      return false;
  return true;
}
}  // namespace

TrafficWaypoint* FreeSpawnPoint(const std::vector<TrafficWaypoint*>& waypoints, const std::vector<TrafficCar*>& cars,
                                size_t start, size_t wanted, float clearance) {
  size_t n = waypoints.size();
  if (n == 0) return nullptr;
  // 100 waypoints and 10 wanted cars give a stride of 10; wanting none, or more than there are
  // waypoints, gives 1.
  size_t stride = wanted > 0 && n / wanted > 0 ? n / wanted : 1;
  // Every index is visited once: the stride first spreads the cars, the offset fills gaps.
  for (size_t offset = 0; offset < stride; ++offset)
    for (size_t k = 0; k < n; k += stride) {
      TrafficWaypoint* w = waypoints[(start + k + offset) % n];
      if (w->spawn && Free(w, cars, clearance)) return w;
    }
  return nullptr;
}

}  // namespace trelvona
