#pragma once
// The lanes under a lanes root (every TrafficWaypoint and its successors) as a graph of
// points in the world: the nearest place on a lane and the direction of travel there,
// and the shortest way from one place to another along the lanes.
#include <optional>
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

class GameObject;

class LaneGraph {
 public:
  explicit LaneGraph(const GameObject* lanesRoot);
  bool empty() const { return points_.empty(); }

  struct Place {
    Vector3 position;  // on the lane's line, at the height of its points
    Vector3 forward;   // the direction of travel, level
  };
  // The nearest point of any lane to `p` (seen from above), or none without lanes.
  std::optional<Place> Nearest(const Vector3& p) const;
  // Points to drive through from `from` (heading `forward`) to `to`: onto the nearest lane
  // going the car's way, along the lanes, and off at the lane point nearest `to` (which is
  // not itself in the list). Empty when no lane leads there.
  std::vector<Vector3> Route(const Vector3& from, const Vector3& forward, const Vector3& to) const;

 private:
  struct Segment {
    int from, to;
  };
  // Nearest segment to p, preferring those going along `forward` when it is given.
  int NearestSegment(const Vector3& p, const Vector3* forward) const;
  std::vector<Vector3> points_;
  std::vector<std::vector<int>> next_;
  std::vector<Segment> segments_;
};

}  // namespace trelvona
