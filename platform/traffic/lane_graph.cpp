/*
 * Copies the waypoint tree into plain arrays when built and answers from those alone, so a
 * waypoint moved or relinked afterwards goes unnoticed. Points, successor lists and segments all
 * refer to each other by index into points_. Both queries start with a linear scan for the best
 * segment. Route then searches from the end of the start segment to the beginning of the goal
 * segment and adds the final stretch itself.
 */
#include "platform/traffic/lane_graph.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <unordered_map>

#include "platform/engine/game_object.h"
#include "platform/traffic/traffic_waypoint.h"

namespace trelvona {

namespace {

Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}

// The point of segment ab nearest p, seen from above, as a fraction along it.
float Along(const Vector3& p, const Vector3& a, const Vector3& b) {
  Vector3 ab = Flat(b - a);
  float len2 = Vector3::Dot(ab, ab);
  // With a at x = 0, b at x = 10 and p at x = 4 this is 40 / 100 = 0.4; p at x = 13 clamps to 1.
  // Two points straight above each other have no length on the ground, so the start is taken
  // instead of dividing by zero.
  return len2 > 0 ? std::clamp(Vector3::Dot(Flat(p - a), ab) / len2, 0.f, 1.f) : 0.f;
}

}  // namespace

LaneGraph::LaneGraph(const GameObject* lanesRoot) {
  auto waypoints = WaypointsUnder(lanesRoot);
  std::unordered_map<const GameObject*, int> index;
  for (auto* w : waypoints) {
    index[w->gameObject()] = static_cast<int>(points_.size());
    points_.push_back(w->transform().position());
  }
  next_.resize(points_.size());
  // Links need a second pass: a successor can come later in the list than the waypoint naming it,
  // so all indices must exist first.
  for (size_t i = 0; i < waypoints.size(); ++i)
    for (GameObject* n : waypoints[i]->next) {
      auto it = index.find(n);
      // A successor that is no waypoint under this root has no index, and its link is dropped.
      if (it == index.end()) continue;
      next_[i].push_back(it->second);
      segments_.push_back({static_cast<int>(i), it->second});
    }
}

int LaneGraph::NearestSegment(const Vector3& p, const Vector3* forward) const {
  int best = -1;
  float bestScore = std::numeric_limits<float>::infinity();
  for (size_t s = 0; s < segments_.size(); ++s) {
    const Vector3& a = points_[static_cast<size_t>(segments_[s].from)];
    const Vector3& b = points_[static_cast<size_t>(segments_[s].to)];
    Vector3 on = a + (b - a) * Along(p, a, b);
    // A lane 3 m away running against the heading scores 7 and loses to one 6 m away running along
    // it.
    float score = Flat(p - on).Magnitude();
    // A lane going against the car costs as much as one a lane's width further away.
    if (forward && Vector3::Dot(Flat(b - a), Flat(*forward)) < 0) score += 4;
    if (score < bestScore) {
      bestScore = score;
      best = static_cast<int>(s);
    }
  }
  return best;
}

std::optional<LaneGraph::Place> LaneGraph::Nearest(const Vector3& p) const {
  int s = NearestSegment(p, nullptr);
  if (s < 0) return std::nullopt;
  const Vector3& a = points_[static_cast<size_t>(segments_[static_cast<size_t>(s)].from)];
  const Vector3& b = points_[static_cast<size_t>(segments_[static_cast<size_t>(s)].to)];
  // The fraction is measured on the ground but applied to the whole segment, so the height follows
  // the slope.
  return Place{a + (b - a) * Along(p, a, b), Flat(b - a).Normalized()};
}

std::vector<Vector3> LaneGraph::Route(const Vector3& from, const Vector3& forward, const Vector3& to) const {
  int start = NearestSegment(from, &forward), goal = NearestSegment(to, nullptr);
  if (start < 0 || goal < 0) return {};
  // The start segment counts as already entered, so the list opens with its far end, not its
  // beginning.
  int source = segments_[static_cast<size_t>(start)].to, target = segments_[static_cast<size_t>(goal)].from;
  // Dijkstra over the lane points.
  std::vector<float> dist(points_.size(), std::numeric_limits<float>::infinity());
  std::vector<int> previous(points_.size(), -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[static_cast<size_t>(source)] = 0;
  open.push({0, source});
  while (!open.empty()) {
    auto [d, at] = open.top();
    open.pop();
    // A point is queued again each time a shorter way to it turns up; its older, longer entries
    // are skipped here.
    if (d > dist[static_cast<size_t>(at)]) continue;
    // Points leave the queue nearest first, so the target's distance is final by now.
    if (at == target) break;
    for (int n : next_[static_cast<size_t>(at)]) {
      float nd = d + (points_[static_cast<size_t>(n)] - points_[static_cast<size_t>(at)]).Magnitude();
      if (nd < dist[static_cast<size_t>(n)]) {
        dist[static_cast<size_t>(n)] = nd;
        previous[static_cast<size_t>(n)] = at;
        open.push({nd, n});
      }
    }
  }
  if (!std::isfinite(dist[static_cast<size_t>(target)])) return {};
  std::vector<Vector3> route;
  // The source is the one point on this chain whose previous is still -1, which ends the walk.
  for (int at = target; at >= 0; at = previous[static_cast<size_t>(at)])
    route.push_back(points_[static_cast<size_t>(at)]);
  std::reverse(route.begin(), route.end());
  const Vector3& a = points_[static_cast<size_t>(segments_[static_cast<size_t>(goal)].from)];
  const Vector3& b = points_[static_cast<size_t>(segments_[static_cast<size_t>(goal)].to)];
  route.push_back(a + (b - a) * Along(to, a, b));
  return route;
}

}  // namespace trelvona
