#pragma once
// The day city's traffic package: loading fills the object named "CarContainer" with
// traffic cars on the lanes of its road graph.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class TrafficSystem : public Component {
  TRELVONA_COMPONENT(TrafficSystem)
 public:
  Ref<GameObject> lanes;  // the road graph: waypoints under this object
  int carCount = 10;
  bool loadCarsOnStart = false;
  int seed = 1;
  float spawnClearance = 12;  // metres from any traffic car

  static constexpr const char* kContainerName = "CarContainer";

  void Describe(Fields& f) override;
  void Start() override;

  // Fills "CarContainer" (made when missing) up to `carCount` cars, spreading them over
  // the graph from waypoint `firstWaypoint` on.
  void LoadCars(int firstWaypoint);
};

}  // namespace trelvona
