#pragma once
// Puts traffic cars on free spawn waypoints of a lane graph, spread along it. Shared by
// the two traffic packages. Not a component.
#include <cstddef>
#include <vector>

namespace trelvona {

class GameObject;
class TrafficCar;
class TrafficWaypoint;

// A spawn waypoint with no car within `clearance` metres, looked for from `start` on in
// steps that spread `wanted` cars over the graph; null when every one is taken.
TrafficWaypoint* FreeSpawnPoint(const std::vector<TrafficWaypoint*>& waypoints, const std::vector<TrafficCar*>& cars,
                                size_t start, size_t wanted, float clearance);

}  // namespace trelvona
