/*
 * Publishes a waypoint's fields by name and gathers the waypoints below an object, giving an empty
 * list for a null root.
 */
#include "platform/traffic/traffic_waypoint.h"

#include "platform/engine/game_object.h"

namespace trelvona {

void TrafficWaypoint::Describe(Fields& f) {
  f.field("next", next);
  f.field("speedLimit", speedLimit);
  f.field("spawn", spawn);
}

std::vector<TrafficWaypoint*> WaypointsUnder(const GameObject* root) {
  return root ? root->GetComponentsInChildren<TrafficWaypoint>(true) : std::vector<TrafficWaypoint*>{};
}

}  // namespace trelvona
