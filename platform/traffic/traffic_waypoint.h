#pragma once
// A point of a traffic lane. Lanes are chains of waypoints; `next` holds the waypoints a
// car may drive to from here (several at a junction, none at the end of a lane).
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class TrafficWaypoint : public Component {
  TRELVONA_COMPONENT(TrafficWaypoint)
 public:
  std::vector<Ref<GameObject>> next;
  float speedLimit = 50;  // km/h on the stretch that starts here
  bool spawn = true;      // traffic may be put on the road here

  void Describe(Fields& f) override;
};

// Every waypoint under `root`, in tree order.
std::vector<TrafficWaypoint*> WaypointsUnder(const GameObject* root);

}  // namespace trelvona
