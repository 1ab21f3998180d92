// The check of the cities as the game loads them. Each city scene is loaded and seen from
// above on a half-metre grid: where the asphalt is, where something solid stands (grown
// by half a car's width, so a gap a car cannot pass is no gap), and which ground a car
// can reach by driving from the free-drive spawn or from a level's start.
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <set>

#include "app/trelvona-content/city_content.h"
#include "game/challenges/event_info.h"
#include "game/challenges/free_drive_spawn_point.h"
#include "game/challenges/mystery_box_info.h"
#include "game/challenges/spawn_point.h"
#include "game/challenges/speed_check_info.h"
#include "game/core/scene_loader.h"
#include "game/levels/drift_level_infos.h"
#include "game/levels/parking_info.h"
#include "game/levels/parkour_info.h"
#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/static_chunk.h"
#include "platform/traffic/traffic_waypoint.h"

namespace trelvona {

namespace {

// Edge of a grid cell in metres. It is also the step along a lane in CheckLanes and the tolerance
// round the wall line in CheckEdge; halving it makes four times the cells.
constexpr float kCell = 0.5f;
// Solids are grown by this much so that Flood can treat the car as a point: two boxes less than
// 1.8 apart close the gap between them.
constexpr float kCarHalfWidth = 0.9f;
constexpr float kLaneHalfWidth = 1.0f;  // a car on the lane
constexpr float kSolidAbove = 0.3f;     // kerbs are driven over, anything taller stops a car

// A footprint seen from above: a rectangle turned about the up axis.
struct Footprint {
  // halfSize.x is measured along Right() and halfSize.y along Forward(). In ground vectors y holds
  // the world's z.
  Vector2 center, halfSize;
  float yaw = 0;  // degrees
  std::string name;

  Vector2 Right() const {
    float a = yaw * mathf::kDeg2Rad;
    return {std::cos(a), -std::sin(a)};
  }
  // Yaw 0 faces +z and yaw 90 faces +x, the same convention YawOfRotation returns.
  Vector2 Forward() const {
    float a = yaw * mathf::kDeg2Rad;
    return {std::sin(a), std::cos(a)};
  }
  // Projects the offset on the two axes and compares each with its half size. Growing widens both,
  // so the grown shape is still a rectangle: a half size of 1 grown by 0.9 accepts offsets up to
  // 1.9.
  bool Contains(Vector2 p, float grow = 0) const {
    Vector2 d = p - center;
    Vector2 r = Right(), f = Forward();
    return std::fabs(d.x * r.x + d.y * r.y) <= halfSize.x + grow &&
           std::fabs(d.x * f.x + d.y * f.y) <= halfSize.y + grow;
  }
  // Goes round the outline, back left, back right, front right, front left, so that neighbours in
  // the list share a side.
  std::vector<Vector2> Corners() const {
    Vector2 r = Right() * halfSize.x, f = Forward() * halfSize.y;
    return {center - r - f, center + r - f, center + r + f, center - r + f};
  }
};

// Two rectangles that are apart can be separated along one of their own edge directions, so these
// four axes are enough to decide it.
bool Overlap(const Footprint& a, const Footprint& b) {
  return OutlinesOverlap(a.Corners(), b.Corners(), {a.Right(), a.Forward(), b.Right(), b.Forward()});
}

// Turns +z by the rotation and takes its heading on the ground, which leaves any pitch or roll out
// of the result.
float YawOfRotation(const Quaternion& q) {
  Vector3 f = q * Vector3{0, 0, 1};
  return std::atan2(f.x, f.z) * mathf::kRad2Deg;
}

// What a box collider covers on the ground; `height` gets its top above the ground.
Footprint FootprintOf(const BoxCollider& box, float* top = nullptr) {
  // Scale may be negative on a mirrored object, hence the fabs. Only the yaw is used, so a tilted
  // box is measured as if it lay level, both in its outline and in its top.
  const Transform& t = box.gameObject()->transform();
  Vector3 scale = t.lossyScale();
  Vector3 c = t.TransformPoint(box.center);
  if (top) *top = c.y + std::fabs(box.size.y * scale.y) / 2;
  return {{c.x, c.z},
          {std::fabs(box.size.x * scale.x) / 2, std::fabs(box.size.z * scale.z) / 2},
          YawOfRotation(t.rotation()),
          box.gameObject()->Path()};
}

// A place a car stands on: a car's footprint at an object's position, along its heading.
Footprint CarAt(const GameObject* o) {
  // A car is taken as 1.8 wide and 4.4 long, centred on the object.
  const Transform& t = o->transform();
  return {{t.position().x, t.position().z}, {kCarHalfWidth, 2.2f}, YawOfRotation(t.rotation()), o->Path()};
}

// A square of byte cells centred on the world's origin, each holding a set of bits. The index i
// runs along x and j along z. Painting only adds bits, so marks of different kinds can share a
// cell.
class Grid {
 public:
  Grid(float half) : half_(half), n_(static_cast<int>(std::ceil(2 * half / kCell))) {
    cells_.assign(static_cast<size_t>(n_) * n_, 0);
  }
  int n() const { return n_; }
  bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < n_ && j < n_; }
  // Serves both axes. floor matters just below the grid's edge: with a half of 100, x = -100.2
  // gives -1, which Inside rejects, where a plain cast would give cell 0.
  int I(float x) const { return static_cast<int>(std::floor((x + half_) / kCell)); }
  Vector2 Centre(int i, int j) const {
    return {-half_ + (static_cast<float>(i) + 0.5f) * kCell, -half_ + (static_cast<float>(j) + 0.5f) * kCell};
  }
  // Does not check its indices; callers clamp them or ask Inside first.
  unsigned char& At(int i, int j) { return cells_[static_cast<size_t>(j) * n_ + i]; }
  unsigned char At(int i, int j) const { return cells_[static_cast<size_t>(j) * n_ + i]; }
  // A point off the grid reads as 0, so it counts as neither asphalt nor reached.
  unsigned char AtPoint(Vector2 p) const {
    int i = I(p.x), j = I(p.y);
    return Inside(i, j) ? At(i, j) : 0;
  }
  // Sets `bit` on every cell whose centre the footprint (grown by `grow`) covers.
  void Paint(const Footprint& f, float grow, unsigned char bit) {
    // Only the cells in a square window round the centre are tested, clamped to the grid, instead
    // of the whole city for each box.
    float reach = std::hypot(f.halfSize.x, f.halfSize.y) + grow;
    for (int i = std::max(0, I(f.center.x - reach)); i <= std::min(n_ - 1, I(f.center.x + reach)); ++i)
      for (int j = std::max(0, I(f.center.y - reach)); j <= std::min(n_ - 1, I(f.center.y + reach)); ++j)
        if (f.Contains(Centre(i, j), grow)) At(i, j) |= bit;
  }
  void PaintQuad(const ChunkQuad& q, unsigned char bit) {
    float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
    for (auto& c : q.corners) {
      x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), z0 = std::min(z0, c.y), z1 = std::max(z1, c.y);
    }
    for (int i = std::max(0, I(x0)); i <= std::min(n_ - 1, I(x1)); ++i)
      for (int j = std::max(0, I(z0)); j <= std::min(n_ - 1, I(z1)); ++j)
        if (InQuad(q, Centre(i, j))) At(i, j) |= bit;
  }

 private:
  // Inside a convex quad (either winding; a repeated corner makes it a triangle).
  static bool InQuad(const ChunkQuad& q, Vector2 p) {
    // The cross product tells on which side of each edge the point lies. Inside, the signs agree
    // whatever the winding. A point on an edge counts for neither sign and so is inside, which
    // leaves no seam between quads that share an edge.
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
      Vector2 a = q.corners[k], b = q.corners[(k + 1) % 4];
      if ((b - a).Magnitude() < 1e-4f) continue;
      float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
      if (cross > 1e-6f)
        ++positive;
      else if (cross < -1e-6f)
        ++negative;
    }
    return positive == 0 || negative == 0;
  }
  float half_;
  int n_;
  std::vector<unsigned char> cells_;
};

// kAsphalt and kBlocked are painted once by GatherStatic and stay for the whole run; kReached
// belongs to the latest Flood. CheckLanes is the one that reads kAsphalt, as Flood accepts any
// ground that is not blocked.
enum : unsigned char { kAsphalt = 1, kBlocked = 2, kReached = 4 };

// Checks one city and is used for one Run. The gathering steps fill the grid, the static
// footprints and the lane segments, and the checks after them read these and add to the caller's
// list of problems.
class CityCheck {
 public:
  CityCheck(const ContentContext& ctx, const std::string& name, std::vector<std::string>& problems)
      : ctx_(ctx), name_(name), problems_(problems) {}

  void Run() {
    try {
      // Without a description there is no size for the grid and no palette, so a failure here ends
      // this city's check, as a scene error does below.
      description_ = LoadCity(ctx_, name_);
    } catch (const std::exception& e) {
      return problems_.push_back(e.what());
    }
    file_ = name_ + "_city.json";
    // The city is entered from the menu, whose loader comes along; its buttons reach it.
    engine_.CreateObject("SceneLoader")->AddComponent<SceneLoader>();
    auto scene = LoadSceneFile(engine_, (ctx_.contentDir / "scenes" / file_).string());
    if (!scene.error.empty()) return problems_.push_back(scene.error);
    roots_ = std::move(scene.roots);
    // The grid goes 12 metres past the city on each side, so that a car leaking out through the
    // edge leaves reached cells for CheckEdge to find.
    grid_.emplace(description_.Size() / 2 + 12);
    GatherStatic();
    GatherLanes();
    CheckLanes();
    CheckStaticOverlaps();
    CheckFreeDrive();
    CheckLevels();
  }

 private:
  void Problem(const std::string& where, const std::string& what) {
    problems_.push_back(file_ + ": " + where + ": " + what);
  }

  GameObject* Root(const std::string& name) {
    for (auto& r : roots_)
      if (r->name() == name) return r.get();
    return nullptr;
  }

  // Drivable ground is recognised by the material names the city's palette gives to these three
  // roles.
  std::set<std::string> DrivableMaterials() const {
    std::set<std::string> out;
    for (const char* role : {"asphalt", "lot", "plaza"}) out.insert(description_.palette.at(role));
    return out;
  }

  void GatherStatic() {
    GameObject* city = Root(kCityRoot);
    if (!city) return Problem("/" + std::string(kCityRoot), "missing: the city has no static world");
    auto drivable = DrivableMaterials();
    for (auto* chunk : city->GetComponentsInChildren<StaticChunk>(true)) {
      for (size_t i = 0; i < chunk->QuadCount(); ++i) {
        ChunkQuad q = chunk->Quad(i);
        Material* m = chunk->MaterialAt(q.material);
        if (m && drivable.count(m->name())) grid_->PaintQuad(q, kAsphalt);
      }
      for (size_t i = 0; i < chunk->BoxCount(); ++i) {
        ChunkBox b = chunk->Box(i);
        float top = b.center.y + b.size.y / 2;
        // A slab whose top is at height 0 is what the car drives on; kept, it would overlap every
        // lane lying on it.
        if (top <= 0.001f) continue;  // the ground slab
        Footprint f{{b.center.x, b.center.z},
                    {b.size.x / 2, b.size.z / 2},
                    b.yaw,
                    chunk->gameObject()->Path() + "/" + chunk->BoxName(i)};
        statics_.push_back(f);
        // Low boxes stay in statics_ but do not block: a kerb 0.15 high is reported if it stands
        // on a lane, yet Flood passes over it.
        if (top > kSolidAbove) {
          solids_.push_back(f);
          grid_->Paint(f, kCarHalfWidth, kBlocked);
        }
      }
    }
  }

  void GatherLanes() {
    GameObject* lanes = Root(kLanesRoot);
    if (!lanes) return Problem("/" + std::string(kLanesRoot), "missing: the city has no lanes");
    // Each link to a next waypoint becomes a strip two metres wide, named after the waypoint it
    // leaves. A waypoint with two links gives two strips.
    for (auto* w : WaypointsUnder(lanes))
      for (GameObject* n : w->next) {
        if (!n) continue;
        Vector3 a = w->transform().position(), b = n->transform().position();
        Vector2 d{b.x - a.x, b.z - a.z};
        float length = d.Magnitude();
        // Two waypoints on the same spot give no heading, so the link is dropped.
        if (length < 1e-3f) continue;
        laneSegments_.push_back({{(a.x + b.x) / 2, (a.z + b.z) / 2},
                                 {kLaneHalfWidth, length / 2},
                                 std::atan2(d.x, d.y) * mathf::kRad2Deg,
                                 w->gameObject()->Path()});
      }
  }

  void CheckLanes() {
    for (const Footprint& s : laneSegments_) {
      Vector2 f = s.Forward(), r = s.Right();
      // Three points across the strip, at both edges and the middle, are sampled every half metre;
      // a segment 5 long gets 11 such rows.
      for (float t = -s.halfSize.y; t <= s.halfSize.y; t += kCell) {
        bool off = false;
        Vector2 at{};
        for (float side : {-s.halfSize.x, 0.f, s.halfSize.x}) {
          Vector2 p = s.center + f * t + r * side;
          if (!(grid_->AtPoint(p) & kAsphalt)) {
            off = true;
            at = p;
          }
        }
        if (off) {
          Problem(s.name, "the lane leaves the asphalt at " + Where(at));
          // One problem per segment is enough; going on would repeat it for each half metre of the
          // same gap.
          break;
        }
      }
    }
  }

  static std::string Where(Vector2 p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", p.x, p.y);
    return text;
  }

  // Whatever stands on a lane, or on a place a car must reach, is named with that place.
  void CheckStaticOverlaps() {
    // Uses statics_ and not solids_, so low boxes are reported too. A long box gives one problem
    // for each segment it overlaps.
    for (const Footprint& lane : laneSegments_)
      for (const Footprint& s : statics_)
        if (Overlap(s, lane)) Problem(s.name, "stands on the lane " + lane.name);
  }

  // `what` is put before the place's path in the message, so callers end it to read well there, as
  // in "the approach lane of".
  void Overlaps(const std::vector<Footprint>& props, const Footprint& place, const std::string& what) {
    for (const Footprint& s : statics_)
      if (Overlap(s, place)) Problem(s.name, "stands in " + what + " " + place.name);
    for (const Footprint& p : props)
      if (Overlap(p, place)) Problem(p.name, "stands in " + what + " " + place.name);
  }

  // Floods the ground a car reaches from `start` over cells not blocked by the city or by
  // `props`, within `limit` (the whole grid when empty); the reached cells are marked.
  void Flood(Vector2 start, const std::vector<Footprint>& props, std::optional<CityRect> limit) {
    Grid& g = *grid_;
    // Marks of the last flood have to go first, or places reached from another start would still
    // count. The other bits are kept.
    for (int i = 0; i < g.n(); ++i)
      for (int j = 0; j < g.n(); ++j) g.At(i, j) &= static_cast<unsigned char>(~kReached);
    // Props are painted on a copy, so one level's cones do not block the next level's way.
    Grid blocked = g;
    for (const Footprint& p : props) blocked.Paint(p, kCarHalfWidth, kBlocked);
    int i0 = g.I(start.x), j0 = g.I(start.y);
    // A start off the grid leaves nothing reached, so each later MustReach reports its place.
    if (!g.Inside(i0, j0)) return;
    std::deque<std::pair<int, int>> open{{i0, j0}};
    // The start cell is marked without asking whether it is blocked. Both callers check the start
    // place for overlaps beforehand.
    g.At(i0, j0) |= kReached;
    while (!open.empty()) {
      auto [i, j] = open.front();
      open.pop_front();
      const int di[] = {1, -1, 0, 0}, dj[] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        int a = i + di[k], b = j + dj[k];
        // Only the four side neighbours are tried, so the flood cannot slip diagonally between two
        // blocked cells that touch at a corner.
        if (!g.Inside(a, b) || (g.At(a, b) & kReached) || (blocked.At(a, b) & kBlocked)) continue;
        if (limit && !limit->Contains(g.Centre(a, b))) continue;
        // Marked when queued, not when taken out, so no cell enters the queue twice.
        g.At(a, b) |= kReached;
        open.push_back({a, b});
      }
    }
  }

  // Answers for the latest Flood only, so the reach checks for one start must be done before the
  // next flood.
  bool Reached(Vector2 p) const { return grid_->AtPoint(p) & kReached; }

  void MustReach(const GameObject* o, const std::string& from) {
    Vector3 p = o->transform().position();
    if (!Reached({p.x, p.z})) Problem(o->Path(), "cannot be reached by road from " + from);
  }

  // Where a car driving out of the city would be: past the edge walls.
  void CheckEdge(const std::string& from) {
    float half = description_.Size() / 2, t = description_.wallThickness;
    Grid& g = *grid_;
    // A car that gets out crosses the line of the walls somewhere: that is the gap. Where
    // the walls stand, the ground along them is too narrow for a car and never reached.
    std::optional<Vector2> out;
    bool outside = false;
    for (int i = 0; i < g.n(); ++i)
      for (int j = 0; j < g.n(); ++j) {
        if (!(g.At(i, j) & kReached)) continue;
        Vector2 c = g.Centre(i, j);
        // The city is a square round the origin, so the larger coordinate tells how far out a cell
        // lies, whichever side it is on.
        float m = std::max(std::fabs(c.x), std::fabs(c.y));
        outside |= m > half + t + 1;
        // With a half of 200 and walls 1 thick, cells between 199.5 and 201.5 count as the wall
        // line, and only those beyond 202 prove that a car got out.
        if (!out && std::fabs(m - (half + t / 2)) < t / 2 + kCell) out = c;
      }
    // If no reached cell fell in the wall band, the corner stands in, so that the message below
    // has a place to name.
    if (outside && !out) out = Vector2{half, half};
    if (outside)
      Problem("/" + std::string(kCityRoot), "the city edge has a gap: a car from " + from + " gets out at " +
                                                Where(*out) + " (nearest wall: " + NearestWall(*out) + ")");
  }

  // Picks the edge wall by the distance to its centre, not to its nearest face; "none" when no
  // solid has EdgeWall in its path.
  std::string NearestWall(Vector2 p) const {
    std::string best = "none";
    float bestDistance = 1e30f;
    for (const Footprint& s : solids_) {
      if (s.name.find("EdgeWall") == std::string::npos) continue;
      float d = (s.center - p).Magnitude();
      if (d < bestDistance) {
        bestDistance = d;
        best = s.name;
      }
    }
    return best;
  }

  // One flood from the first marker serves all the reach checks here, so this must finish before
  // CheckLevels floods again. Without a start place none of them can be made, and it returns
  // early.
  void CheckFreeDrive() {
    GameObject* spawns = Root("SpawnPoints");
    auto* picker = spawns ? spawns->GetComponent<FreeDriveSpawnPoint>() : nullptr;
    if (!picker || picker->spawnPoints.empty())
      return Problem("/SpawnPoints", "FreeDriveSpawnPoint.spawnPoints: no start place");
    std::vector<GameObject*> markers;
    for (GameObject* s : picker->spawnPoints) {
      auto* sp = s ? s->GetComponent<SpawnPoint>() : nullptr;
      if (sp && sp->spawnPoint) markers.push_back(sp->spawnPoint);
    }
    if (markers.empty()) return Problem("/SpawnPoints", "no start place has a marker");
    for (GameObject* m : markers) Overlaps({}, CarAt(m), "the start place");
    Vector3 start = markers.front()->transform().position();
    std::string from = "the free-drive spawn " + markers.front()->Path();
    // No props and no limit: the levels' own obstacles do not count here, and the car may use the
    // whole grid.
    Flood({start.x, start.z}, {}, std::nullopt);
    CheckEdge(from);
    for (GameObject* m : markers) MustReach(m, from);
    for (auto& root : roots_) {
      for (auto* info : root->GetComponentsInChildren<SpeedCheckInfo>(true)) {
        GameObject* camera = info->gameObject();
        MustReach(camera, from);
        if (auto* box = camera->GetComponent<BoxCollider>()) {
          // The camera's lane: its trigger's width, for a car's length either side.
          Footprint lane = FootprintOf(*box);
          // A trigger 1 deep has a half size of 0.5, so the checked lane reaches 5.5 metres each
          // way.
          lane.halfSize.y += 5;
          Overlaps({}, lane, "the speed camera's lane of");
        }
      }
      for (auto* info : root->GetComponentsInChildren<MysteryBoxInfo>(true)) MustReach(info->gameObject(), from);
      for (auto* info : root->GetComponentsInChildren<EventInfo>(true))
        for (GameObject* slot : info->parkingArea)
          if (slot) {
            MustReach(slot, from);
            CheckBay(slot, {});
          }
    }
    for (const char* zone : {"ParkingEventZone", "ParkourEventZone"})
      if (GameObject* events = Root("Events"))
        if (GameObject* z = events->FindChild(zone)) MustReach(z, from);
    // Every level starts somewhere a car can drive to from the spawn.
    for (const char* mode : {"Parking", "Parkour", "Drift", "Checkpoint"})
      if (GameObject* r = Root(mode))
        for (auto* sp : r->GetComponentsInChildren<SpawnPoint>(true))
          if (sp->spawnPoint) MustReach(sp->spawnPoint, from);
  }

  // A bay and the run into it, from its approach point, clear of everything solid.
  void CheckBay(GameObject* slot, const std::vector<Footprint>& props) {
    // The boundary triggers give the bay its size. For the event slots written by
    // challenges_content.cpp, Outside1 at z = 5 and Outside4 at x = -2.2 mean half sizes of 5 and
    // 2.2.
    GameObject* end = slot->FindChild("Outside1");
    GameObject* side = slot->FindChild("Outside4");
    if (!end || !side) return;  // the levels check names a slot without its boundaries
    const Transform& t = slot->transform();
    float halfWidth = std::fabs(side->transform().localPosition().x),
          halfLength = std::fabs(end->transform().localPosition().z);
    Vector3 c = t.position();
    float yaw = YawOfRotation(t.rotation());
    // The bay, and a little past both of its ends: a cone there blocks it as well.
    Overlaps(props, {{c.x, c.z}, {halfWidth, halfLength + 0.5f}, yaw, slot->Path()}, "the bay");
    if (GameObject* approach = slot->FindChild("Approach")) {
      // The lane runs from the bay's end to 4.5 past the approach point, about a car's length, on
      // whichever side that point lies. With z = -12 and a half length of 5 it goes from -5 to
      // -16.5, so its middle is -10.75 and its half length 5.75.
      float z = approach->transform().localPosition().z;
      float from = z > 0 ? halfLength : -halfLength, to = z + (z > 0 ? 4.5f : -4.5f);
      Vector3 mid = t.TransformPoint({0, 0, (from + to) / 2});
      Overlaps(props, {{mid.x, mid.z}, {halfWidth + 0.5f, std::fabs(to - from) / 2}, yaw, slot->Path()},
               "the approach lane of");
    }
  }

  // Collects what stops a car within the level: triggers are driven through, and anything no
  // taller than kSolidAbove is driven over.
  std::vector<Footprint> PropsOf(GameObject* level) {
    std::vector<Footprint> props;
    for (auto* box : level->GetComponentsInChildren<BoxCollider>(true)) {
      if (box->isTrigger || dynamic_cast<StaticChunk*>(box)) continue;
      float top = 0;
      Footprint f = FootprintOf(*box, &top);
      if (top > kSolidAbove) props.push_back(f);
    }
    return props;
  }

  // Slots get both the bay check and the reach check, targets only the reach check. Slots may hold
  // nulls, but targets must not, as MustReach uses them directly.
  void CheckLevel(GameObject* level, const std::vector<GameObject*>& slots, const std::vector<GameObject*>& targets,
                  bool ramps) {
    auto props = PropsOf(level);
    for (const Footprint& p : props)
      for (const Footprint& lane : laneSegments_)
        if (Overlap(p, lane)) Problem(p.name, "stands on the lane " + lane.name);
    GameObject* start = level->FindChild("Start");
    // The flood needs a start, so a level without one gets this single problem and its bays are
    // not looked at.
    if (!start) return Problem(level->Path(), "the level has no \"Start\" place");
    Overlaps(props, CarAt(start), "the start place");
    for (GameObject* slot : slots)
      if (slot) CheckBay(slot, props);
    // Ramps are driven over: they count for what stands in a bay, not for the way there.
    std::vector<Footprint> walls;
    // A prop counts as a ramp by its path, when some object's name in it below the top begins with
    // "Ramp"; renaming such an object turns it into a wall here.
    for (const Footprint& p : props)
      if (!ramps || p.name.find("/Ramp") == std::string::npos) walls.push_back(p);
    // The way has to be found within this area, so a long detour through the rest of the city does
    // not make a blocked level pass.
    CityRect area = AreaOf(start, slots, targets);
    Vector3 s = start->transform().position();
    Flood({s.x, s.z}, walls, area);
    for (GameObject* slot : slots)
      if (slot) MustReach(slot, start->Path());
    for (GameObject* t : targets) MustReach(t, start->Path());
  }

  // The rectangle round the start, slots and targets, widened by 40 on each side. A start at (0,
  // 0) and a slot at (30, 10) give x from -40 to 70 and z from -40 to 50.
  static CityRect AreaOf(GameObject* start, const std::vector<GameObject*>& slots,
                         const std::vector<GameObject*>& targets) {
    Vector3 s = start->transform().position();
    CityRect r{s.x, s.z, s.x, s.z};
    auto grow = [&](const GameObject* o) {
      Vector3 p = o->transform().position();
      r.x0 = std::min(r.x0, p.x), r.x1 = std::max(r.x1, p.x), r.z0 = std::min(r.z0, p.z), r.z1 = std::max(r.z1, p.z);
    };
    for (auto* o : slots)
      if (o) grow(o);
    for (auto* o : targets)
      if (o) grow(o);
    constexpr float kRoom = 40;
    return {r.x0 - kRoom, r.z0 - kRoom, r.x1 + kRoom, r.z1 + kRoom};
  }

  // Each mode tells CheckLevel differently what must be reached. A mode whose root is not in the
  // scene is passed over.
  void CheckLevels() {
    if (GameObject* r = Root("Parking"))
      for (auto* info : r->GetComponentsInChildren<ParkingInfo>(true)) {
        // The approach points become targets, so a car must be able to reach the place where it
        // lines up as well as the bay itself.
        std::vector<GameObject*> slots(info->parkingArea.begin(), info->parkingArea.end()), approaches;
        for (GameObject* slot : slots)
          if (slot)
            if (GameObject* a = slot->FindChild("Approach")) approaches.push_back(a);
        CheckLevel(info->gameObject(), slots, approaches, false);
      }
    if (GameObject* r = Root("Parkour"))
      for (auto* info : r->GetComponentsInChildren<ParkourInfo>(true)) {
        // Only the first slot of a parkour level is checked, with ramps left out of the walls.
        std::vector<GameObject*> first;
        if (!info->parkingArea.empty()) first.push_back(info->parkingArea.front());
        CheckLevel(info->gameObject(), first, {}, true);
      }
    if (GameObject* r = Root("Drift"))
      for (auto* info : r->GetComponentsInChildren<DriftLevelInfos>(true)) {
        std::vector<GameObject*> finish;
        // A drift level has no bays: its finish must be reachable, and its box clear of the
        // level's own props and the static world.
        if (info->finishPoint) {
          finish.push_back(info->finishPoint);
          if (auto* box = info->finishPoint->GetComponent<BoxCollider>())
            Overlaps(PropsOf(info->gameObject()), FootprintOf(*box), "the finish");
        }
        CheckLevel(info->gameObject(), {}, finish, false);
      }
    if (GameObject* r = Root("Checkpoint"))
      if (GameObject* container = r->FindChild("CheckpointLevels"))
        for (auto& level : container->children()) {
          std::vector<GameObject*> gates;
          for (auto& c : level->children())
            if (c->tag() == "Checkpoints")
              for (auto& g : c->children()) {
                gates.push_back(g.get());
                if (auto* box = g->GetComponent<BoxCollider>())
                  Overlaps(PropsOf(level.get()), FootprintOf(*box), "the gate");
              }
          CheckLevel(level.get(), {}, gates, false);
        }
  }

  // Held by reference like problems_, so both must outlive the check.
  const ContentContext& ctx_;
  std::string name_, file_;
  std::vector<std::string>& problems_;
  CityDescription description_;
  // Declared before roots_, so the scene's objects are destroyed while the engine they were made
  // with still exists.
  Engine engine_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  // Empty until the description is loaded, since the grid's size comes from it.
  std::optional<Grid> grid_;
  // solids_ holds those of statics_ that are tall enough to stop a car; laneSegments_ are the
  // strips made from the waypoint links.
  std::vector<Footprint> statics_, solids_, laneSegments_;
};

}  // namespace

// Each city gets its own CityCheck, so no grid or scene carries over, and one that fails to load
// does not keep the next from being checked.
std::vector<std::string> CheckCities(const ContentContext& ctx) {
  std::vector<std::string> problems;
  for (const char* name : kCityNames) CityCheck(ctx, name, problems).Run();
  return problems;
}

}  // namespace trelvona
