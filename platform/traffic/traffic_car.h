#pragma once
// One AI traffic car: a kinematic box tagged "collider" that follows its lane from
// waypoint to waypoint, picks a branch at junctions, keeps to a share of the lane's
// limit, slows for what its forward ray sees and stops at the end of its lane.
#include <random>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace trelvona {

class TrafficWaypoint;

class TrafficCar : public Component {
  TRELVONA_COMPONENT(TrafficCar)
 public:
  Ref<GameObject> waypoint;  // the waypoint driven to
  float speed = 0;           // m/s along the heading
  float limitShare = 0.7f;   // of the lane's limit
  float acceleration = 3;    // m/s²
  float deceleration = 8;    // m/s²
  float turnRate = 90;       // degrees per second
  float stopGap = 2.5f;      // metres kept to an obstacle ahead
  Vector3 size{1.8f, 1.4f, 4.2f};
  bool blocked = false;  // something ahead within the stopping gap

  static constexpr const char* kTag = "collider";

  void Describe(Fields& f) override;
  void FixedUpdate() override;

  void Seed(unsigned seed) { rng_.seed(seed); }
  // Puts the car on `at`, heading for its first successor.
  void PlaceOn(TrafficWaypoint* at);
  // A new car object with its body and collider, not yet on a road.
  static GameObject* Build(Engine& engine, const std::string& name, GameObject* parent);

 private:
  void AdvanceWaypoint();
  float DesiredSpeed();
  float ClearDistanceAhead();
  void Steer(const Vector3& toTarget, float dt);
  std::minstd_rand rng_{1};
};

}  // namespace trelvona
