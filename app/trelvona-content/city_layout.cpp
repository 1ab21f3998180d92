/*
 * Turns a city description in JSON into a road graph, the lanes that cars follow and the boxes and
 * flat quads of the static world. CityDescription::Load checks the fields it reads and throws on
 * the first bad one; the CityLayout constructor runs the builders in a fixed order, each appending
 * to shared lists. Nodes, edges, lanes and lane points refer to one another by index, so these
 * lists must only grow. The trim that BuildEdges gives a node decides where lanes, markings and
 * lamps stop short of it. Ground positions are Vector2, with y as world z.
 */
#include "app/trelvona-content/city_layout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

namespace trelvona {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kLaneStep = 20;       // metres between two lane points on a straight
constexpr float kCurveStep = 6;       // metres between centre-line points of a curve
constexpr float kJunctionLimit = 25;  // km/h through a junction
constexpr float kMarkingHeight = 0.02f;
constexpr float kAsphaltHeight = 0.01f;

float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
// Positive when b points to the left of a, seen from above; ConnectJunction reads the side of a
// turn from this sign.
float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
// A vector too short to have a direction becomes north instead of being divided by nearly zero, so
// callers get a unit vector either way.
Vector2 Normalized(Vector2 v) {
  float m = v.Magnitude();
  return m > 1e-6f ? v * (1 / m) : Vector2{0, 1};
}
// The right-hand side of a direction of travel, seen from above with +x east and +z north.
Vector2 RightOf(Vector2 d) { return {d.y, -d.x}; }

float PathLength(const std::vector<Vector2>& p) {
  float s = 0;
  for (size_t i = 1; i < p.size(); ++i) s += (p[i] - p[i - 1]).Magnitude();
  return s;
}

// The piece of a polyline between arc lengths s0 and s1.
std::vector<Vector2> SubPath(const std::vector<Vector2>& p, float s0, float s1) {
  // With path points at 0, 10 and 20 m, asking for 5 to 15 takes 5 and 10 from the first segment
  // and adds 15 from the second, so corners in between are kept. Limits beyond the ends are cut to
  // the path, and a piece that starts past the end comes back empty.
  std::vector<Vector2> out;
  float s = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    float len = (p[i] - p[i - 1]).Magnitude();
    // at() divides by the segment's length, so repeated points have to be skipped.
    if (len <= 0) continue;
    float a = s, b = s + len;
    auto at = [&](float t) { return p[i - 1] + (p[i] - p[i - 1]) * ((t - a) / len); };
    if (b >= s0 && a <= s1) {
      if (out.empty()) out.push_back(at(std::max(a, s0)));
      out.push_back(at(std::min(b, s1)));
    }
    s = b;
  }
  return out;
}

// Points along a polyline at most `step` apart, both ends included.
std::vector<Vector2> Resample(const std::vector<Vector2>& p, float step) {
  float length = PathLength(p);
  // A 45 m path at a step of 20 gives 3 pieces of 15 m, so 4 points. Even a path shorter than the
  // step keeps its two ends, which Offset relies on.
  int n = std::max(1, static_cast<int>(std::ceil(length / step)));
  std::vector<Vector2> out;
  for (int k = 0; k <= n; ++k) {
    auto piece = SubPath(p, 0, length * static_cast<float>(k) / static_cast<float>(n));
    // The end of the piece from 0 to the wanted length is the sample. The piece is empty only when
    // the path has no length, and then its first point serves. The path itself must not be empty.
    out.push_back(piece.empty() ? p.front() : piece.back());
  }
  return out;
}

// Each point of a polyline moved sideways (to the right of its direction) by `offset`.
std::vector<Vector2> Offset(const std::vector<Vector2>& p, float offset) {
  // Needs at least two points, since an end point takes its direction from its one neighbour.
  std::vector<Vector2> out;
  for (size_t i = 0; i < p.size(); ++i) {
    Vector2 d = i + 1 < p.size() ? p[i + 1] - p[i] : p[i] - p[i - 1];
    // An inner point moves along the normal of the mean of its two directions, which keeps
    // neighbouring pieces joined. The offset is measured along that normal, so at a right-angled
    // bend an offset of 2 lies 1.41 from both lines.
    if (i > 0 && i + 1 < p.size()) d = Normalized(p[i + 1] - p[i]) + Normalized(p[i] - p[i - 1]);
    out.push_back(p[i] + RightOf(Normalized(d)) * offset);
  }
  return out;
}

float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 ab = b - a;
  float len2 = Dot(ab, ab);
  // The clamp keeps the nearest point between a and b; a segment without length counts as the
  // point a.
  float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.f, 1.f) : 0;
  return (p - (a + ab * t)).Magnitude();
}

float AngleOf(Vector2 v) { return std::atan2(v.y, v.x); }
// Brings an angle into the range from 0 up to, but not including, a full turn: -90 degrees becomes
// 270.
float Wrap(float a) {
  while (a < 0) a += 2 * kPi;
  while (a >= 2 * kPi) a -= 2 * kPi;
  return a;
}

// ---- reading the description
using json = nlohmann::json;

// Reads typed values by dotted field path. A missing field gives the caller's fallback, while one
// that is present but wrong throws with file, field and reason. It holds a reference to the
// document, which must outlive it.
struct Reader {
  std::string file;
  const json& doc;
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw std::runtime_error(file + ": " + field + ": " + what);
  }
  const json* At(const std::string& path) const {
    const json* at = &doc;
    size_t start = 0;
    while (start <= path.size()) {
      size_t dot = path.find('.', start);
      std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      // Null tells the caller that the path leads nowhere. A field written as JSON null does
      // exist, so it is returned and then fails the type check instead of taking the fallback.
      if (!at->is_object() || !at->contains(key)) return nullptr;
      at = &(*at)[key];
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return at;
  }
  float Number(const std::string& field, float fallback, float lo, float hi) const {
    const json* v = At(field);
    if (!v) return fallback;
    if (!v->is_number()) Fail(field, "not a number");
    float x = v->get<float>();
    // Both limits are allowed. The test is written as a negated "inside" so that a value that is
    // not a number fails it too.
    if (!(x >= lo && x <= hi)) Fail(field, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return x;
  }
  int Whole(const std::string& field, int fallback, int lo, int hi) const {
    const json* v = At(field);
    if (!v) return fallback;
    // A value written as 3.0 is parsed as floating point and is refused here.
    if (!v->is_number_integer()) Fail(field, "not a whole number");
    int x = v->get<int>();
    if (x < lo || x > hi) Fail(field, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return x;
  }
  Cell CellAt(const std::string& field, Cell fallback, int columns, int rows) const {
    const json* v = At(field);
    if (!v) return fallback;
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number_integer() || !(*v)[1].is_number_integer())
      Fail(field, "not a [column, row] pair");
    Cell c{(*v)[0].get<int>(), (*v)[1].get<int>()};
    // The upper limits are themselves allowed: callers pass columns - 1 for a cell but columns for
    // a grid node, because there is one more grid line than there are cells.
    if (c.column < 0 || c.column > columns || c.row < 0 || c.row > rows) Fail(field, "outside the grid");
    return c;
  }
  CellSpan Span(const std::string& field, CellSpan fallback, int columns, int rows) const {
    const json* v = At(field);
    if (!v) return fallback;
    if (!v->is_array() || v->size() != 2) Fail(field, "not a [[column, row], [column, row]] span");
    CellSpan s;
    for (int k = 0; k < 2; ++k) {
      const json& c = (*v)[static_cast<size_t>(k)];
      if (!c.is_array() || c.size() != 2 || !c[0].is_number_integer() || !c[1].is_number_integer())
        Fail(field, "not a [[column, row], [column, row]] span");
      Cell cell{c[0].get<int>(), c[1].get<int>()};
      // Here the limits are counts, so the last valid cell is columns - 1, rows - 1. Both ends
      // belong to the span; a district of one cell names that cell twice.
      if (cell.column < 0 || cell.column >= columns || cell.row < 0 || cell.row >= rows)
        Fail(field, "outside the grid");
      (k == 0 ? s.first : s.last) = cell;
    }
    if (s.last.column < s.first.column || s.last.row < s.first.row) Fail(field, "last cell before the first");
    return s;
  }
  std::vector<int> Lines(const std::string& field, int count) const {
    std::vector<int> out;
    const json* v = At(field);
    if (!v) return out;
    if (!v->is_array()) Fail(field, "not a list of grid lines");
    for (auto& x : *v) {
      if (!x.is_number_integer() || x.get<int>() <= 0 || x.get<int>() >= count) Fail(field, "not an inner grid line");
      out.push_back(x.get<int>());
    }
    return out;
  }
  std::map<std::string, std::string> Texts(const std::string& field) const {
    std::map<std::string, std::string> out;
    const json* v = At(field);
    if (!v) return out;
    if (!v->is_object()) Fail(field, "not an object of texts");
    for (auto& [k, x] : v->items()) {
      if (!x.is_string()) Fail(field + "." + k, "not a text");
      out[k] = x.get<std::string>();
    }
    return out;
  }
  // Takes the class by value, so the caller's defaults serve as fallbacks field by field. With odd
  // counts refused, a road has 2 or 4 lanes, one or two each way.
  RoadClass Road(const std::string& field, RoadClass r) const {
    r.lanes = Whole(field + ".lanes", r.lanes, 2, 4);
    if (r.lanes % 2) Fail(field + ".lanes", "not an even number (lanes go both ways)");
    r.laneWidth = Number(field + ".laneWidth", r.laneWidth, 2.5f, 5);
    r.speedLimit = Number(field + ".speedLimit", r.speedLimit, 10, 130);
    return r;
  }
};

// The roles the builders hand to boxes_ and quads_. Load insists on them because the export looks
// each one up in the palette and throws if it is not there, so a new role used by a builder
// belongs in this list too.
const char* const kRoles[] = {"ground",   "asphalt",   "marking",  "centreLine",  "sidewalk", "grass",
                              "lot",      "plaza",     "building", "buildingAlt", "roof",     "wall",
                              "lampPost", "lampLight", "trunk",    "crown",       "island"};

}  // namespace

CityDescription CityDescription::Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  json doc;
  try {
    in >> doc;
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": not JSON: " + e.what());
  }
  Reader r{file.string(), doc};
  CityDescription d;
  if (!doc.is_object()) r.Fail("(file)", "not an object");
  const json* name = r.At("name");
  if (!name || !name->is_string()) r.Fail("name", "missing or not a text");
  d.name = name->get<std::string>();
  d.seed = static_cast<unsigned>(r.Whole("seed", 1, 0, 1 << 30));
  d.columns = r.Whole("blocks.columns", d.columns, 3, 12);
  d.rows = r.Whole("blocks.rows", d.rows, 3, 12);
  d.blockSize = r.Number("blocks.size", d.blockSize, 60, 300);
  d.margin = r.Number("margin", d.margin, 12, 100);
  d.chunkSize = r.Number("chunkSize", d.chunkSize, 50, 1000);
  d.avenue = r.Road("roads.avenue", d.avenue);
  d.street = r.Road("roads.street", d.street);
  d.avenueColumns = r.Lines("roads.avenueColumns", d.columns);
  d.avenueRows = r.Lines("roads.avenueRows", d.rows);
  // The upper bound uses the block size, so that must be read first; the same order matters for
  // the height and footprint pairs below.
  d.ringCornerRadius = r.Number("roads.ringCornerRadius", d.ringCornerRadius, 15, d.blockSize * 0.6f);
  d.diagonal = r.CellAt("roads.diagonal", d.diagonal, d.columns - 1, d.rows - 1);
  d.curve = r.CellAt("roads.curve", d.curve, d.columns - 1, d.rows - 1);
  d.roundabout = r.CellAt("roads.roundabout.node", d.roundabout, d.columns, d.rows);
  // CellAt allows the outer lines and returns a fallback unchecked, so this covers both: a
  // roundabout needs a cell on all four sides.
  if (d.roundabout.column <= 0 || d.roundabout.column >= d.columns || d.roundabout.row <= 0 ||
      d.roundabout.row >= d.rows)
    r.Fail("roads.roundabout.node", "not an inner grid node");
  d.roundaboutRadius = r.Number("roads.roundabout.radius", d.roundaboutRadius, 12, d.blockSize * 0.3f);
  d.sidewalk = r.Number("sidewalk.width", d.sidewalk, 1.5f, 8);
  d.kerb = r.Number("sidewalk.kerb", d.kerb, 0.05f, 0.2f);
  d.buildingHeightMin = r.Number("buildings.height.min", d.buildingHeightMin, 3, 200);
  d.buildingHeightMax = r.Number("buildings.height.max", d.buildingHeightMax, d.buildingHeightMin, 300);
  d.footprintMin = r.Number("buildings.footprint.min", d.footprintMin, 6, 60);
  // With the maximum at least twice the minimum, a side that BuildBuildings splits is longer than
  // two minimum footprints, so its smaller part, 35% or more, is above 0.7 of the minimum.
  d.footprintMax = r.Number("buildings.footprint.max", d.footprintMax, d.footprintMin * 2, 120);
  d.setback = r.Number("buildings.setback", d.setback, 0, 10);
  d.density = r.Number("buildings.density", d.density, 0, 1);
  d.lampSpacing = r.Number("lamps.spacing", d.lampSpacing, 8, 200);
  d.lampHeight = r.Number("lamps.height", d.lampHeight, 3, 15);
  d.treeSpacing = r.Number("parks.treeSpacing", d.treeSpacing, 4, 50);
  d.wallHeight = r.Number("edge.wallHeight", d.wallHeight, 1.5f, 20);
  d.wallThickness = r.Number("edge.wallThickness", d.wallThickness, 0.3f, 5);
  d.parking = r.Span("districts.parking", d.parking, d.columns, d.rows);
  d.stunt = r.Span("districts.stunt", d.stunt, d.columns, d.rows);
  d.drift = r.Span("districts.drift", d.drift, d.columns, d.rows);
  d.square = r.Span("districts.square", d.square, d.columns, d.rows);
  if (const json* parks = r.At("districts.parks")) {
    if (!parks->is_array()) r.Fail("districts.parks", "not a list of cells");
    for (size_t i = 0; i < parks->size(); ++i)
      d.parks.push_back(r.CellAt("districts.parks." + std::to_string(i), {}, d.columns - 1, d.rows - 1));
  }
  // A district may not share a cell with another one.
  const std::pair<const char*, CellSpan*> spans[] = {
      {"parking", &d.parking}, {"stunt", &d.stunt}, {"drift", &d.drift}, {"square", &d.square}};
  // Comparing the addresses visits a pair once and leaves out a span against itself. Two spans are
  // apart when one ends before the other begins in columns or in rows. Default spans take part as
  // well, so moving one district can require moving another.
  for (auto& [an, a] : spans)
    for (auto& [bn, b] : spans)
      if (a < b && !(a->last.column < b->first.column || b->last.column < a->first.column ||
                     a->last.row < b->first.row || b->last.row < a->first.row))
        r.Fail(std::string("districts.") + bn, std::string("overlaps districts.") + an);
  d.palette = r.Texts("palette");
  for (const char* role : kRoles)
    if (!d.palette.count(role)) r.Fail(std::string("palette.") + role, "missing");
  d.colors = r.Texts("colors");
  d.emission = r.Texts("emission");
  // Extra roles in the palette are accepted, but their materials need a colour like the rest.
  for (auto& [role, material] : d.palette)
    if (!d.colors.count(material)) r.Fail("colors." + material, "missing (palette." + role + " names it)");
  return d;
}

Vector2 Frame::ToWorld(const Vector2& local) const {
  // Yaw is in degrees, clockwise from north: at 90, local +z points east and local +x points
  // south.
  float a = yaw * kPi / 180;
  // +z local is (sin yaw, cos yaw); +x local is (cos yaw, -sin yaw).
  return origin + Vector2{std::cos(a), -std::sin(a)} * local.x + Vector2{std::sin(a), std::cos(a)} * local.y;
}

// The order matters: edges need nodes, lanes need the trims set at the end of BuildEdges, and
// trees and lamps ask DistanceToRoad, which reads the finished edges.
CityLayout::CityLayout(const CityDescription& d) : d_(d) {
  BuildNodes();
  BuildEdges();
  BuildLanes();
  BuildGround();
  BuildRoads();
  BuildBlocks();
  // Parks draw from a sequence of their own, so a change in how many numbers the buildings use
  // does not move the trees.
  Dice dice(d_.seed * 97 + 13);
  BuildParks(dice);
  BuildLots();
  BuildLamps();
  BuildEdgeWalls();
}

float CityLayout::GridX(int i) const {
  // Centres the grid on the origin: 4 columns of 100 m put the lines at -200, -100, 0, 100 and
  // 200.
  return -static_cast<float>(d_.columns) * d_.blockSize / 2 + static_cast<float>(i) * d_.blockSize;
}
float CityLayout::GridZ(int j) const {
  return -static_cast<float>(d_.rows) * d_.blockSize / 2 + static_cast<float>(j) * d_.blockSize;
}

// Returns a reference into d_ because AddEdge stores the address and LongStraights compares it to
// recognise avenues; a copy would break both.
const RoadClass& CityLayout::LineClass(bool vertical, int index) const {
  int last = vertical ? d_.columns : d_.rows;
  if (index == 0 || index == last) return d_.avenue;  // the ring boulevard
  const auto& list = vertical ? d_.avenueColumns : d_.avenueRows;
  return std::find(list.begin(), list.end(), index) != list.end() ? d_.avenue : d_.street;
}

CityLayout::CellKind CityLayout::KindOf(const Cell& c) const {
  // The first match wins, so a district overrides a park listed on the same cell.
  if (d_.parking.Contains(c) || d_.stunt.Contains(c) || d_.drift.Contains(c)) return CellKind::Lot;
  if (d_.square.Contains(c)) return CellKind::Square;
  if (std::find(d_.parks.begin(), d_.parks.end(), c) != d_.parks.end()) return CellKind::Park;
  // The cells crossed by the diagonal and the curve count as parks, which keeps building blocks
  // off those roads.
  if (c == d_.diagonal || c == d_.curve) return CellKind::Park;
  // Picks the four cells that touch the roundabout: for node (3, 3) these are columns 2 and 3 in
  // rows 2 and 3.
  int dc = d_.roundabout.column - c.column, dr = d_.roundabout.row - c.row;
  if ((dc == 0 || dc == 1) && (dr == 0 || dr == 1)) return CellKind::Park;
  return CellKind::Block;
}

// The road between two neighbouring cells is left out when one district holds both, so the
// district is open ground without streets across it.
bool CityLayout::Missing(const Cell& a, const Cell& b) const {
  for (const CellSpan* s : {&d_.parking, &d_.stunt, &d_.drift, &d_.square})
    if (s->Contains(a) && s->Contains(b)) return true;
  return false;
}

CityRect CityLayout::CellRect(const Cell& c) const {
  // Runs from grid line to grid line, so it includes half of the roads around the cell; Interior
  // takes those off.
  return {GridX(c.column), GridZ(c.row), GridX(c.column + 1), GridZ(c.row + 1)};
}

// The ground a span of cells has between the roads around it.
CityRect CityLayout::Interior(const CellSpan& s) const {
  CityRect r{GridX(s.first.column), GridZ(s.first.row), GridX(s.last.column + 1), GridZ(s.last.row + 1)};
  // Opposite sides may have roads of different classes, so each side is drawn in by its own: 100 m
  // between half widths of 7 and 3.5 leaves 89.5 m.
  r.x0 += LineClass(true, s.first.column).HalfWidth();
  r.x1 -= LineClass(true, s.last.column + 1).HalfWidth();
  r.z0 += LineClass(false, s.first.row).HalfWidth();
  r.z1 -= LineClass(false, s.last.row + 1).HalfWidth();
  return r;
}

// Gives -1 for the ring's corners and for places off the grid, which must be tested before the
// result is used as an index.
int CityLayout::NodeAt(int i, int j) const {
  auto it = nodeIndex_.find({i, j});
  return it == nodeIndex_.end() ? -1 : it->second;
}

void CityLayout::BuildNodes() {
  for (int i = 0; i <= d_.columns; ++i)
    for (int j = 0; j <= d_.rows; ++j) {
      bool corner = (i == 0 || i == d_.columns) && (j == 0 || j == d_.rows);
      if (corner) continue;  // the ring turns on an arc there
      // Nodes inside a district are made as well. They can end up without edges, which BuildRoads
      // checks for.
      RoadNode n;
      n.p = {GridX(i), GridZ(j)};
      n.roundabout = i == d_.roundabout.column && j == d_.roundabout.row;
      nodeIndex_[{i, j}] = static_cast<int>(nodes_.size());
      nodes_.push_back(n);
    }
}

// The path must run from a to b, as that order defines a forward lane. The road's address is kept,
// so it has to be one of the classes inside d_, not a temporary.
int CityLayout::AddEdge(int a, int b, const RoadClass& road, std::vector<Vector2> path, const std::string& name) {
  RoadEdge e;
  e.a = a;
  e.b = b;
  e.road = &road;
  // Has to be read before the path is moved away on the next line. Two points mean a straight
  // road.
  e.straight = path.size() == 2;
  e.path = std::move(path);
  e.name = name;
  int id = static_cast<int>(edges_.size());
  edges_.push_back(std::move(e));
  nodes_[static_cast<size_t>(a)].edges.push_back(id);
  nodes_[static_cast<size_t>(b)].edges.push_back(id);
  return id;
}

void CityLayout::BuildEdges() {
  // The kind and grid position make the name unique; the names of the lane points are built on it.
  auto name = [](const char* kind, int i, int j) {
    return std::string(kind) + "_" + std::to_string(i) + "_" + std::to_string(j);
  };
  // Along x, on each row line j, and along z, on each column line i.
  for (int j = 0; j <= d_.rows; ++j)
    for (int i = 0; i < d_.columns; ++i) {
      int a = NodeAt(i, j), b = NodeAt(i + 1, j);
      // The ring's corners have no node, so the stretches that touch them are skipped here and
      // made with the arcs below.
      if (a < 0 || b < 0) continue;
      // The outer rows are exempt: they belong to the ring, which stays whole, and they have cells
      // on one side only.
      if (j > 0 && j < d_.rows && Missing({i, j - 1}, {i, j})) continue;
      AddEdge(a, b, LineClass(false, j), {nodes_[static_cast<size_t>(a)].p, nodes_[static_cast<size_t>(b)].p},
              name("Row", i, j));
    }
  for (int i = 0; i <= d_.columns; ++i)
    for (int j = 0; j < d_.rows; ++j) {
      int a = NodeAt(i, j), b = NodeAt(i, j + 1);
      if (a < 0 || b < 0) continue;
      if (i > 0 && i < d_.columns && Missing({i - 1, j}, {i, j})) continue;
      AddEdge(a, b, LineClass(true, i), {nodes_[static_cast<size_t>(a)].p, nodes_[static_cast<size_t>(b)].p},
              name("Column", i, j));
    }
  // The ring's corners: straight in from the neighbouring nodes, a quarter circle between.
  for (int ci : {0, d_.columns})
    for (int cj : {0, d_.rows}) {
      // Signs that point from this corner into the city, which let one piece of code serve the
      // four corners.
      int sx = ci == 0 ? 1 : -1, sz = cj == 0 ? 1 : -1;
      float rc = d_.ringCornerRadius;
      Vector2 corner{GridX(ci), GridZ(cj)};
      Vector2 centre = corner + Vector2{static_cast<float>(sx), static_cast<float>(sz)} * rc;
      // Starts at the neighbouring node on the row line; the arc then leads to the column line,
      // and the last point is the neighbouring node there.
      std::vector<Vector2> path{{GridX(ci + sx), corner.y}};
      float a0 = AngleOf(Vector2{0, -static_cast<float>(sz)}), a1 = AngleOf(Vector2{-static_cast<float>(sx), 0});
      float sweep = Wrap(a1 - a0);
      // Takes the short way round. At the south-west corner the arc goes from -90 to 180 degrees:
      // the difference of 270 becomes -90, a quarter turn instead of three.
      if (sweep > kPi) sweep -= 2 * kPi;
      // A radius of 40 m gives an arc of 62.8 m, so 11 steps; the minimum of 4 keeps a small arc
      // round.
      int steps = std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) * rc / kCurveStep)));
      for (int k = 0; k <= steps; ++k) {
        float t = a0 + sweep * static_cast<float>(k) / static_cast<float>(steps);
        path.push_back(centre + Vector2{std::cos(t), std::sin(t)} * rc);
      }
      path.push_back({corner.x, GridZ(cj + sz)});
      AddEdge(NodeAt(ci + sx, cj), NodeAt(ci, cj + sz), d_.avenue, path, name("RingCorner", ci, cj));
    }
  // A diagonal street through one park, corner to corner, and a curved one through another.
  {
    Cell c = d_.diagonal;
    int a = NodeAt(c.column, c.row), b = NodeAt(c.column + 1, c.row + 1);
    AddEdge(a, b, d_.street, {nodes_[static_cast<size_t>(a)].p, nodes_[static_cast<size_t>(b)].p},
            name("Diagonal", c.column, c.row));
  }
  {
    Cell c = d_.curve;
    int a = NodeAt(c.column, c.row + 1), b = NodeAt(c.column + 1, c.row);
    Vector2 pa = nodes_[static_cast<size_t>(a)].p, pb = nodes_[static_cast<size_t>(b)].p;
    // The control point lies 80% across the cell both ways, so the curve bulges north-east:
    // halfway along it is at 65% of the cell both ways, where a straight road would be at 50%.
    Vector2 control = Vector2{GridX(c.column), GridZ(c.row)} + Vector2{0.8f, 0.8f} * d_.blockSize;
    std::vector<Vector2> path;
    // 1.6 block sizes is slightly more than the curve's length, which keeps the average step below
    // kCurveStep: a 100 m block gives 27 steps.
    int steps = static_cast<int>(std::ceil(d_.blockSize * 1.6f / kCurveStep));
    for (int k = 0; k <= steps; ++k) {
      float t = static_cast<float>(k) / static_cast<float>(steps);
      path.push_back(pa * ((1 - t) * (1 - t)) + control * (2 * (1 - t) * t) + pb * (t * t));
    }
    AddEdge(a, b, d_.street, path, name("Curve", c.column, c.row));
  }
  // Where the lanes of each junction's roads end.
  for (auto& n : nodes_) {
    float widest = 0;
    bool angled = false;
    for (int e : n.edges) {
      widest = std::max(widest, edges_[static_cast<size_t>(e)].road->HalfWidth());
      const auto& path = edges_[static_cast<size_t>(e)].path;
      // The first segment stands for the whole road, whichever end meets this node. A ring corner
      // begins along its row line, so it does not count as angled.
      Vector2 d = Normalized(path[1] - path[0]);
      angled |= std::fabs(d.x) > 0.05f && std::fabs(d.y) > 0.05f;
    }
    // With a widest half width of 7, a square crossing trims its roads by 9 m and one with an
    // angled road by 20, since roads at a slant overlap further out. This needs the complete edge
    // lists, so it comes after the last AddEdge.
    n.trim = n.roundabout ? d_.roundaboutRadius + 2 : widest + (angled ? widest + 6 : 2);
  }
}

// ---- lanes

void CityLayout::BuildLanes() {
  std::map<std::pair<int, int>, int> unused;
  for (size_t e = 0; e < edges_.size(); ++e) {
    const RoadEdge& edge = edges_[e];
    float length = PathLength(edge.path);
    float trimA = nodes_[static_cast<size_t>(edge.a)].trim, trimB = nodes_[static_cast<size_t>(edge.b)].trim;
    for (bool forward : {true, false}) {
      std::vector<Vector2> centre = SubPath(edge.path, trimA, length - trimB);
      // Reversing the path makes Offset's right-hand side the correct one for the other direction
      // too, so traffic keeps right both ways.
      if (!forward) std::reverse(centre.begin(), centre.end());
      for (int k = 0; k < edge.road->LanesPerDirection(); ++k) {
        Lane lane;
        lane.edge = static_cast<int>(e);
        lane.forward = forward;
        lane.index = k;
        // Lane 0 runs beside the centre line: with lanes of 3.5 m, the offsets are 1.75 and 5.25
        // m. Resampling comes before the offset, so the lanes of one direction have the same
        // number of points.
        auto line = Offset(Resample(centre, edge.straight ? kLaneStep : kCurveStep * 1.5f),
                           (static_cast<float>(k) + 0.5f) * edge.road->laneWidth);
        for (size_t i = 0; i < line.size(); ++i) {
          LanePoint p;
          p.p = line[i];
          p.speedLimit = edge.road->speedLimit;
          p.edge = static_cast<int>(e);
          p.name = edge.name + (forward ? "_F" : "_B") + std::to_string(k) + "_" + std::to_string(i);
          int id = static_cast<int>(points_.size());
          // Lane points are chained here, before junction links exist, so the first successor of
          // an inner point is the next one on its own lane. Heading relies on that.
          if (!lane.points.empty()) points_[static_cast<size_t>(lane.points.back())].next.push_back(id);
          lane.points.push_back(id);
          points_.push_back(p);
        }
        lanes_.push_back(lane);
      }
    }
  }
  // Connecting searches the lanes of the whole city and holds pointers into lanes_, so it must
  // wait until the list is complete.
  for (size_t n = 0; n < nodes_.size(); ++n) {
    if (nodes_[n].roundabout)
      ConnectRoundabout(static_cast<int>(n));
    else
      ConnectJunction(static_cast<int>(n));
  }
}

Vector2 CityLayout::Heading(int point) const {
  const LanePoint& p = points_[static_cast<size_t>(point)];
  // The last point of a lane looks towards its first junction link. A point without successors
  // takes the direction from a point that leads to it, and north if there is none.
  if (!p.next.empty()) return Normalized(points_[static_cast<size_t>(p.next.front())].p - p.p);
  for (const LanePoint& q : points_)
    for (int n : q.next)
      if (&points_[static_cast<size_t>(n)] == &p) return Normalized(p.p - q.p);
  return {0, 1};
}

Vector2 CityLayout::RoadCentre(int point, float& halfWidth) const {
  const LanePoint& lp = points_[static_cast<size_t>(point)];
  // A point without an edge has no centre line to be measured against, so its own position and a
  // street's half width are given.
  if (lp.edge < 0) {
    halfWidth = d_.street.HalfWidth();
    return lp.p;
  }
  const RoadEdge& e = edges_[static_cast<size_t>(lp.edge)];
  halfWidth = e.road->HalfWidth();
  Vector2 best = e.path.front();
  float bestDistance = 1e30f;
  for (size_t i = 1; i < e.path.size(); ++i) {
    Vector2 a = e.path[i - 1], ab = e.path[i] - a;
    float len2 = Dot(ab, ab);
    // Projects the point on each segment of the path and keeps the closest hit; the clamp stops
    // the projection from running past a bend.
    Vector2 q = a + ab * (len2 > 0 ? std::clamp(Dot(lp.p - a, ab) / len2, 0.f, 1.f) : 0.f);
    if ((q - lp.p).Magnitude() < bestDistance) {
      bestDistance = (q - lp.p).Magnitude();
      best = q;
    }
  }
  return best;
}

void CityLayout::ConnectJunction(int node) {
  struct End {
    const Lane* lane;
    Vector2 direction;  // of travel at the junction
  };
  std::vector<End> in, out;
  for (const Lane& lane : lanes_) {
    const RoadEdge& e = edges_[static_cast<size_t>(lane.edge)];
    // A forward lane travels from a to b and a backward one from b to a, so the same edge gives
    // this node both arriving and departing lanes.
    int to = lane.forward ? e.b : e.a, from = lane.forward ? e.a : e.b;
    const auto& pts = lane.points;
    // A direction is taken from two points: the last two of an arriving lane, the first two of a
    // departing one.
    if (pts.size() < 2) continue;
    if (to == node)
      in.push_back({&lane, Normalized(points_[static_cast<size_t>(pts.back())].p -
                                      points_[static_cast<size_t>(pts[pts.size() - 2])].p)});
    if (from == node)
      out.push_back(
          {&lane, Normalized(points_[static_cast<size_t>(pts[1])].p - points_[static_cast<size_t>(pts[0])].p)});
  }
  for (const End& i : in) {
    int lanesIn = edges_[static_cast<size_t>(i.lane->edge)].road->LanesPerDirection();
    for (const End& o : out) {
      if (o.lane->edge == i.lane->edge) continue;  // no U-turns
      // Signed degrees, positive to the left: driving north and leaving to the west gives +90.
      float angle = std::atan2(Cross(i.direction, o.direction), Dot(i.direction, o.direction)) * 180 / kPi;
      if (std::fabs(angle) > 150) continue;
      int lanesOut = edges_[static_cast<size_t>(o.lane->edge)].road->LanesPerDirection();
      bool straight = std::fabs(angle)<30, left = angle> 0;
      // The inner lane turns left, the outer one right; both go straight on.
      if (lanesIn > 1 && !straight && (left ? i.lane->index != 0 : i.lane->index != lanesIn - 1)) continue;
      // Straight on a car may change to the lane beside; turns end in the nearest lane.
      int want = straight ? std::min(i.lane->index, lanesOut - 1) : left ? 0 : lanesOut - 1;
      // Between roads with two lanes each way, either lane may go straight on into either lane.
      // From two lanes into one, both aim for lane 0.
      if (straight ? std::abs(o.lane->index - want) > 1 : o.lane->index != want) continue;
      int from = i.lane->points.back(), to = o.lane->points.front();
      Vector2 p0 = points_[static_cast<size_t>(from)].p, p1 = points_[static_cast<size_t>(to)].p;
      // Straight on needs no extra points; the two lane ends are linked directly across the
      // junction.
      if (straight) {
        points_[static_cast<size_t>(from)].next.push_back(to);
        continue;
      }
      // The turn keeps to its lanes up to where their lines meet and rounds that corner
      // tightly, so it stays inside the junction however far back the lanes end.
      float denom = Cross(i.direction, o.direction);
      Vector2 meet = (p0 + p1) * 0.5f;
      // Solves for the distance along the arriving line at which it crosses the departing one.
      // From (0, 0) heading north to (10, 6) heading east, the lines meet at (0, 6). Turns lie
      // between 30 and 150 degrees, so the divisor is at least 0.5; the midpoint covers lines that
      // are nearly parallel.
      if (std::fabs(denom) > 1e-3f) meet = p0 + i.direction * (Cross(p1 - p0, o.direction) / denom);
      // A right turn rounds the block's corner closely, so its rounding stays small.
      float radius = left ? 7.f : 4.f, rounding = left ? 2.f : 0.5f;
      std::vector<Vector2> turn;
      Vector2 before = meet - i.direction * radius, after = meet + o.direction * radius;
      // Added only if it lies more than 1 m past the lane's end, so the path does not double back;
      // the point after the corner has the matching test.
      if (Dot(before - p0, i.direction) > 1) turn.push_back(before);
      // Moves the corner to the inside of the turn: from north to west with a rounding of 2, it
      // shifts 2 m west and 2 m south. This point is added in any case, so a turn has at least one
      // point with the junction's speed limit.
      turn.push_back(meet + (o.direction - i.direction) * rounding);
      if (Dot(p1 - after, o.direction) > 1) turn.push_back(after);
      int previous = from;
      for (const Vector2& q : turn) {
        LanePoint mid;
        mid.p = q;
        mid.speedLimit = kJunctionLimit;
        mid.spawn = false;
        // The index of the new point makes the name unique even when many turns share the node.
        mid.name = "Junction" + std::to_string(node) + "_" + std::to_string(points_.size());
        int id = static_cast<int>(points_.size());
        points_.push_back(mid);
        // Adding a point may move the whole list in memory, so points are reached by index here
        // and no reference is kept across the push.
        points_[static_cast<size_t>(previous)].next.push_back(id);
        previous = id;
      }
      points_[static_cast<size_t>(previous)].next.push_back(to);
    }
  }
}

void CityLayout::ConnectRoundabout(int node) {
  const RoadNode& n = nodes_[static_cast<size_t>(node)];
  constexpr int kRingPoints = 16;
  // With a radius of 20 and lanes of 3.5 m, cars circle at 16.5 m while the island ends at 13.
  float radius = d_.roundaboutRadius - d_.street.laneWidth;
  int first = static_cast<int>(points_.size());
  // Counter-clockwise seen from above: traffic keeps the island on its left.
  for (int k = 0; k < kRingPoints; ++k) {
    float a = 2 * kPi * static_cast<float>(k) / kRingPoints;
    LanePoint p;
    p.p = n.p + Vector2{std::cos(a), std::sin(a)} * radius;
    p.speedLimit = kJunctionLimit;
    p.spawn = false;
    p.name = "Roundabout_" + std::to_string(k);
    // The successor may not exist yet, so its index is worked out from the first one; the modulo
    // closes the ring, leading point 15 back to point 0.
    p.next.push_back(first + (k + 1) % kRingPoints);
    points_.push_back(p);
  }
  auto ringIndex = [&](float angle, bool after) {
    int best = 0;
    float bestDelta = 1e9f;
    for (int k = 0; k < kRingPoints; ++k) {
      float a = 2 * kPi * static_cast<float>(k) / kRingPoints;
      float delta = after ? Wrap(a - angle) : Wrap(angle - a);
      // Ring points are about 0.39 radians apart. Skipping those within 0.2 leaves room to merge
      // or leave at a slant: for a road at angle 0, cars join at point 1 and leave from point 15.
      if (delta > 0.2f && delta < bestDelta) {
        bestDelta = delta;
        best = k;
      }
    }
    return first + best;
  };
  for (const Lane& lane : lanes_) {
    const RoadEdge& e = edges_[static_cast<size_t>(lane.edge)];
    int to = lane.forward ? e.b : e.a, from = lane.forward ? e.a : e.b;
    if (to == node) {
      int end = lane.points.back();
      points_[static_cast<size_t>(end)].next.push_back(
          ringIndex(AngleOf(points_[static_cast<size_t>(end)].p - n.p), true));
    }
    // The exit is added as a further successor of the ring point. Its first one stays the next
    // point on the ring, so a car can go on circling.
    if (from == node) {
      int start = lane.points.front();
      points_[static_cast<size_t>(ringIndex(AngleOf(points_[static_cast<size_t>(start)].p - n.p), false))]
          .next.push_back(start);
    }
  }
}

// ---- static geometry

void CityLayout::Box(const std::string& name, const std::string& material, Vector3 center, Vector3 size, float yaw) {
  // The centre is the middle of the box, so a caller that wants it standing on the ground passes
  // half its height as y.
  boxes_.push_back({name, material, center, size, yaw});
}

void CityLayout::Strip(const std::vector<Vector2>& path, float s0, float s1, float offset, float width, float height,
                       const std::string& material) {
  auto piece = SubPath(path, s0, s1);
  if (piece.size() < 2) return;
  // Both edges are offset as whole lines, so neighbouring quads share their corners and a bend
  // shows no gap. Positive offsets lie to the right of the path.
  auto left = Offset(piece, offset - width / 2), right = Offset(piece, offset + width / 2);
  for (size_t i = 1; i < piece.size(); ++i)
    quads_.push_back({material, height, {left[i - 1], left[i], right[i], right[i - 1]}});
}

void CityLayout::BuildGround() {
  // Half size, count and step are worked out as in the export's Chunks, so the middle of each
  // ground box falls into a chunk of its own. The two must change together. The boxes are 1 m
  // thick with their top at height 0.
  float half = Half() + 10;
  int n = std::max(1, static_cast<int>(std::ceil(2 * half / d_.chunkSize)));
  float step = 2 * half / static_cast<float>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      Box("Ground_" + std::to_string(i) + "_" + std::to_string(j), "ground",
          {-half + step * (static_cast<float>(i) + 0.5f), -0.5f, -half + step * (static_cast<float>(j) + 0.5f)},
          {step, 1, step});
}

void CityLayout::BuildRoads() {
  for (const RoadEdge& e : edges_) {
    float length = PathLength(e.path);
    // Asphalt runs the full length from node to node, while the markings stop at the trims, so
    // crossings stay unpainted.
    Strip(e.path, 0, length, 0, 2 * e.road->HalfWidth(), kAsphaltHeight, "asphalt");
    BuildMarkings(e);
  }
  for (const RoadNode& n : nodes_) {
    if (n.roundabout) {
      // The asphalt disc and the raised island: eight narrow boxes turned about its centre,
      // whose union is a sixteen-pointed disc no wider than the island.
      constexpr int kSides = 16;
      for (int k = 0; k < kSides; ++k) {
        float a0 = 2 * kPi * static_cast<float>(k) / kSides, a1 = 2 * kPi * static_cast<float>(k + 1) / kSides;
        float r = d_.roundaboutRadius + 3;
        // Two of the four corners are the centre, which makes each quad a triangular wedge of the
        // disc.
        quads_.push_back(
            {"asphalt",
             kAsphaltHeight + 0.002f,
             {n.p, n.p, n.p + Vector2{std::cos(a1), std::sin(a1)} * r, n.p + Vector2{std::cos(a0), std::sin(a0)} * r}});
      }
      float island = d_.roundaboutRadius - 2 * d_.street.laneWidth;
      // The side length of a regular sixteen-sided shape around the island's radius. A box covers
      // two opposite sides, so eight of them, turned by 22.5 degrees each, make the round: an
      // island of 13 m needs boxes 5.17 m wide.
      float across = 2 * island * std::tan(kPi / 16);
      for (int k = 0; k < 8; ++k)
        Box("Roundabout/Island" + std::to_string(k), "island", {n.p.x, 0.2f, n.p.y}, {across, 0.4f, 2 * island},
            22.5f * static_cast<float>(k));
      continue;
    }
    if (n.edges.empty()) continue;  // a grid node inside a district
    float widest = 0;
    for (int e : n.edges) widest = std::max(widest, edges_[static_cast<size_t>(e)].road->HalfWidth());
    // Roads meeting at an angle reach further into the crossing.
    bool angled = false;
    for (int e : n.edges) {
      const auto& path = edges_[static_cast<size_t>(e)].path;
      Vector2 d = Normalized(path[1] - path[0]);
      angled |= std::fabs(d.x) > 0.05f && std::fabs(d.y) > 0.05f;
    }
    // For a square crossing with a half width of 7 this is 9.5 m, half a metre past the trim of 9
    // where the lanes end.
    float h = widest + 2.5f + (angled ? widest : 0.f);
    quads_.push_back({"asphalt",
                      kAsphaltHeight + 0.002f,
                      {n.p + Vector2{-h, -h}, n.p + Vector2{h, -h}, n.p + Vector2{h, h}, n.p + Vector2{-h, h}}});
  }
}

void CityLayout::BuildMarkings(const RoadEdge& e) {
  float length = PathLength(e.path);
  float s0 = nodes_[static_cast<size_t>(e.a)].trim, s1 = length - nodes_[static_cast<size_t>(e.b)].trim;
  // On a short road the trims can leave nothing between them, and then it gets no paint.
  if (s1 <= s0) return;
  constexpr float kLine = 0.15f, kDash = 3, kGap = 6;
  auto dashed = [&](float offset) {
    // 20 m between the trims gets dashes at 0 to 3, 9 to 12 and 18 to 20; the last one is cut so
    // that it does not run into the junction.
    for (float s = s0; s < s1; s += kDash + kGap)
      Strip(e.path, s, std::min(s + kDash, s1), offset, kLine, kMarkingHeight, "marking");
  };
  int perDirection = e.road->LanesPerDirection();
  if (perDirection == 1) {
    dashed(0);
  } else {
    Strip(e.path, s0, s1, -0.15f, kLine, kMarkingHeight, "centreLine");
    Strip(e.path, s0, s1, 0.15f, kLine, kMarkingHeight, "centreLine");
    // Starts at 1 because the line at 0 is the centre, already drawn as a double solid line.
    for (int k = 1; k < perDirection; ++k) {
      dashed(static_cast<float>(k) * e.road->laneWidth);
      dashed(-static_cast<float>(k) * e.road->laneWidth);
    }
  }
  // Edge lines along both sides of the carriageway.
  float edgeLine = e.road->HalfWidth() - 0.3f;
  Strip(e.path, s0, s1, edgeLine, kLine, kMarkingHeight, "marking");
  Strip(e.path, s0, s1, -edgeLine, kLine, kMarkingHeight, "marking");
}

// Building blocks: a raised slab whose rim is the pavement (its edge the kerb), then
// buildings on parcels split from what is left.
void CityLayout::BuildBlocks() {
  // One sequence serves the blocks in loop order, so an extra draw in one block changes the
  // buildings of those after it.
  Dice dice(d_.seed * 31 + 7);
  for (int c = 0; c < d_.columns; ++c)
    for (int r = 0; r < d_.rows; ++r) {
      Cell cell{c, r};
      if (KindOf(cell) != CellKind::Block) continue;
      CityRect rect = Interior({cell, cell});
      // Blocks at the ring's corners keep clear of its arc.
      float cornerRoom = d_.ringCornerRadius * 0.35f + 2;
      // A corner block gives way on its two outer sides. The middle of the arc lies about 0.29
      // radii in from both grid lines, so 0.35 radii plus 2 m clears it: 16 m for a radius of 40.
      if (c == 0 && (r == 0 || r == d_.rows - 1)) rect.x0 += cornerRoom;
      if (c == d_.columns - 1 && (r == 0 || r == d_.rows - 1)) rect.x1 -= cornerRoom;
      if (r == 0 && (c == 0 || c == d_.columns - 1)) rect.z0 += cornerRoom;
      if (r == d_.rows - 1 && (c == 0 || c == d_.columns - 1)) rect.z1 -= cornerRoom;
      std::string name = "Block_" + std::to_string(c) + "_" + std::to_string(r);
      Vector2 mid = rect.Center();
      // One slab covers the whole block and buildings stand on it. OnPavement finds these slabs by
      // the "sidewalk" role, so other boxes should not use it.
      Box(name + "/Pavement", "sidewalk", {mid.x, d_.kerb / 2, mid.y}, {rect.x1 - rect.x0, d_.kerb, rect.z1 - rect.z0});
      CityRect inner{rect.x0 + d_.sidewalk, rect.z0 + d_.sidewalk, rect.x1 - d_.sidewalk, rect.z1 - d_.sidewalk};
      quads_.push_back({"grass",
                        d_.kerb + 0.005f,
                        {{inner.x0, inner.z0}, {inner.x1, inner.z0}, {inner.x1, inner.z1}, {inner.x0, inner.z1}}});
      BuildBuildings(cell, inner, dice);
    }
}

void CityLayout::BuildBuildings(const Cell& c, const CityRect& area, Dice& dice) {
  std::vector<CityRect> parcels{area}, done;
  // Split parcels across their longer side until each fits the largest footprint.
  while (!parcels.empty()) {
    CityRect p = parcels.back();
    parcels.pop_back();
    float w = p.x1 - p.x0, l = p.z1 - p.z0;
    // A parcel is also finished when its shorter side is below two minimum footprints, even if it
    // is still too long: with a minimum of 10 and a maximum of 40, one of 60 by 18 stays whole.
    if (std::max(w, l) <= d_.footprintMax || std::min(w, l) < 2 * d_.footprintMin) {
      done.push_back(p);
      continue;
    }
    // An uneven cut varies the buildings, and since a part keeps at most 65% of the split side,
    // the loop comes to an end.
    float t = dice.Between(0.35f, 0.65f);
    if (w >= l) {
      float x = p.x0 + w * t;
      parcels.push_back({p.x0, p.z0, x, p.z1});
      parcels.push_back({x, p.z0, p.x1, p.z1});
    } else {
      float z = p.z0 + l * t;
      parcels.push_back({p.x0, p.z0, p.x1, z});
      parcels.push_back({p.x0, z, p.x1, p.z1});
    }
  }
  int k = 0;
  for (const CityRect& p : done) {
    // Leaves a parcel empty with a chance of one minus the density. The draw comes before the size
    // test, so parcels that are too small use up a number as well.
    if (dice.Between(0, 1) > d_.density) continue;
    float w = p.x1 - p.x0 - 2 * d_.setback, l = p.z1 - p.z0 - 2 * d_.setback;
    if (w < 4 || l < 4) continue;
    float height = dice.Between(d_.buildingHeightMin, d_.buildingHeightMax);
    Vector2 mid = p.Center();
    std::string name =
        "Block_" + std::to_string(c.column) + "_" + std::to_string(c.row) + "/Building" + std::to_string(++k);
    // The name above has already raised k, so the third, sixth and so on of a block wear the other
    // material.
    Box(name, k % 3 == 0 ? "buildingAlt" : "building", {mid.x, d_.kerb + height / 2, mid.y}, {w, height, l});
    // A smaller box, 60% of the footprint each way and 0.8 m high, resting on top of the walls.
    Box(name + "Roof", "roof", {mid.x, d_.kerb + height + 0.4f, mid.y}, {w * 0.6f, 0.8f, l * 0.6f});
  }
}

float CityLayout::DistanceToRoad(const Vector2& p) const {
  // Measured from the edge of the carriageway, so it is negative on a road: 5 m from the centre of
  // a road with a half width of 3.5 gives 1.5. A roundabout counts as a disc 1 m wider than its
  // radius.
  float best = 1e9f;
  for (const RoadEdge& e : edges_)
    for (size_t i = 1; i < e.path.size(); ++i)
      best = std::min(best, DistanceToSegment(p, e.path[i - 1], e.path[i]) - e.road->HalfWidth());
  for (const RoadNode& n : nodes_)
    if (n.roundabout) best = std::min(best, (p - n.p).Magnitude() - d_.roundaboutRadius - 1);
  return best;
}

void CityLayout::BuildParks(Dice& dice) {
  for (int c = 0; c < d_.columns; ++c)
    for (int r = 0; r < d_.rows; ++r) {
      Cell cell{c, r};
      if (KindOf(cell) != CellKind::Park) continue;
      CityRect rect = Interior({cell, cell});
      std::string name = "Park_" + std::to_string(c) + "_" + std::to_string(r);
      int k = 0;
      // Trees start from a regular grid 4 m inside the park; the shift of up to 2 m then leaves
      // them at least 2 m from its border.
      for (float x = rect.x0 + 4; x < rect.x1 - 4; x += d_.treeSpacing)
        for (float z = rect.z0 + 4; z < rect.z1 - 4; z += d_.treeSpacing) {
          // Values in braces are evaluated from left to right, so x is drawn before z and a seed
          // gives the same park with any compiler.
          Vector2 p{x + dice.Between(-2, 2), z + dice.Between(-2, 2)};
          // A spot near a road is dropped before the second test and draws no number for it. Of
          // the spots left, about 30% stay empty.
          if (DistanceToRoad(p) < 4 || dice.Between(0, 1) < 0.3f) continue;
          float height = dice.Between(3, 5);
          std::string tree = name + "/Tree" + std::to_string(++k);
          Box(tree, "trunk", {p.x, height / 2, p.y}, {0.4f, height, 0.4f});
          float crown = dice.Between(2.5f, 4);
          // The crown starts half a metre below the top of the trunk, so no gap shows between
          // them.
          Box(tree + "Crown", "crown", {p.x, height + crown / 2 - 0.5f, p.y}, {crown, crown, crown},
              dice.Between(0, 90));
        }
    }
}

// Lots, yards and squares: open ground at road level, paved, entered from every road around.
void CityLayout::BuildLots() {
  auto pave = [&](const CellSpan& s, const char* material) {
    // Covers the span's whole interior in one quad, which works because BuildEdges leaves out the
    // roads between its cells.
    CityRect r = Interior(s);
    // A little under the asphalt, which a ring's arc may lay over a lot's corner.
    quads_.push_back({material, kAsphaltHeight * 0.6f, {{r.x0, r.z0}, {r.x1, r.z0}, {r.x1, r.z1}, {r.x0, r.z1}}});
  };
  pave(d_.parking, "lot");
  PaintBays();
  pave(d_.stunt, "lot");
  pave(d_.drift, "lot");
  pave(d_.square, "plaza");
}

// Rows of painted bays down the lot's west half, clear of the levels laid out around its
// entrance's middle and of the events on its east half.
void CityLayout::PaintBays() {
  constexpr float kBayWidth = 2.8f, kBayLength = 5.2f, kLine = 0.12f;
  Frame lot = ParkingFrame();
  CityRect r = ParkingLot();
  // The frame's origin is 4 m inside the lot, so leaving 12 off its length ends the rows 8 m
  // before the far side.
  float depth = r.z1 - r.z0 - 12;
  auto line = [&](float x0, float z0, float x1, float z1) {
    Vector2 a = lot.ToWorld({x0, z0}), b = lot.ToWorld({x1, z0}), c = lot.ToWorld({x1, z1}), d = lot.ToWorld({x0, z1});
    quads_.push_back({"marking", kMarkingHeight, {a, b, c, d}});
  };
  for (float rowX : {-24.f, -24.f - kBayLength - 7, -24.f - 2 * kBayLength - 7}) {
    // The rows go outwards, so once one would come within 2 m of the lot's side the rest cannot
    // fit either. The first and second are 7 m apart as a driving lane; the second and third stand
    // back to back.
    if (-rowX + kBayLength > (r.x1 - r.x0) / 2 - 2) break;
    for (float z = 8; z + kBayWidth < depth; z += kBayWidth) line(rowX - kBayLength, z, rowX, z + kLine);
    line(rowX - kLine, 8, rowX, depth - kBayWidth);
  }
}

void CityLayout::BuildLamps() {
  int k = 0;
  for (const RoadEdge& e : edges_) {
    float length = PathLength(e.path);
    float s0 = nodes_[static_cast<size_t>(e.a)].trim + 2, s1 = length - nodes_[static_cast<size_t>(e.b)].trim - 2;
    // 0.8 m outside its own carriageway, a lamp passes the 0.3 m test below on a straight road, so
    // the test rejects spots that another road or a roundabout comes close to.
    float offset = e.road->HalfWidth() + 0.8f;
    for (float side : {-1.f, 1.f}) {
      auto line = Offset(e.path, side * offset);
      for (float s = s0; s <= s1; s += d_.lampSpacing) {
        // In a bend the offset line is longer or shorter than the road, so the distance is scaled:
        // 50 m along a road of 100 is 55 m along a line of 110.
        auto piece = SubPath(line, 0, s * PathLength(line) / length);
        if (piece.empty()) continue;
        Vector2 p = piece.back();
        // Only where nothing else stands: not on another road, not inside a roundabout.
        if (DistanceToRoad(p) < 0.3f) continue;
        std::string name = "Lamp" + std::to_string(++k);
        Box(name, "lampPost", {p.x, d_.lampHeight / 2, p.y}, {0.22f, d_.lampHeight, 0.22f});
        // The light's centre is half its own height above the post's top, so it rests on the post.
        Box(name + "Light", "lampLight", {p.x, d_.lampHeight + 0.15f, p.y}, {0.7f, 0.3f, 0.7f});
      }
    }
  }
}

// Walls all around, a little inside the ground's edge, cut at the chunk lines so each
// chunk's body stays compact.
void CityLayout::BuildEdgeWalls() {
  float half = Half(), t = d_.wallThickness, h = d_.wallHeight;
  int pieces = std::max(1, static_cast<int>(std::ceil(2 * half / d_.chunkSize)));
  // Each wall is longer than the city by its thickness at both ends, so the four overlap at the
  // corners and leave no gap. Their inner faces stand at Half().
  float step = (2 * half + 2 * t) / static_cast<float>(pieces);
  for (int k = 0; k < pieces; ++k) {
    float along = -half - t + step * (static_cast<float>(k) + 0.5f);
    std::string n = std::to_string(k);
    Box("EdgeWall/North" + n, "wall", {along, h / 2, half + t / 2}, {step, h, t});
    Box("EdgeWall/South" + n, "wall", {along, h / 2, -half - t / 2}, {step, h, t});
    Box("EdgeWall/East" + n, "wall", {half + t / 2, h / 2, along}, {t, h, step});
    Box("EdgeWall/West" + n, "wall", {-half - t / 2, h / 2, along}, {t, h, step});
  }
}

// ---- placement

Frame CityLayout::ParkingFrame() const {
  // From the lot's north side (a street), facing south into it.
  CityRect r = ParkingLot();
  return {{(r.x0 + r.x1) / 2, r.z1 - 4}, 180};
}

Frame CityLayout::StuntFrame() const {
  CityRect r = StuntPark();
  // The start is 4 m inside the south side, and yaw 0 faces north into the park.
  return {{(r.x0 + r.x1) / 2, r.z0 + 4}, 0};
}

// Well inside the yard, so a car sliding about its start stays on it; the finish lies
// ahead, towards the yard's far side.
Frame CityLayout::DriftFrame() const {
  CityRect r = DriftYard();
  // A third of the yard's depth, but at most 80 m: a yard of 150 m starts at 50, one of 300 at 80.
  return {{(r.x0 + r.x1) / 2, r.z0 + std::min(80.f, (r.z1 - r.z0) / 3)}, 0};
}

std::vector<int> CityLayout::LongStraights(float minLength) const {
  std::vector<int> out;
  for (size_t e = 0; e < edges_.size(); ++e) {
    const RoadEdge& edge = edges_[e];
    float free =
        PathLength(edge.path) - nodes_[static_cast<size_t>(edge.a)].trim - nodes_[static_cast<size_t>(edge.b)].trim;
    // Ring corners are avenues too, so the straight test is what keeps them out. The length counts
    // only what lies between the trims: 200 m with trims of 9 leaves 182.
    if (edge.straight && edge.road == &d_.avenue && free >= minLength) out.push_back(static_cast<int>(e));
  }
  return out;
}

int CityLayout::LanePointOn(int edge, bool forward, float along, Vector2& heading) const {
  const Lane* best = nullptr;
  // Takes the outermost lane of that direction, the one with the highest index.
  for (const Lane& l : lanes_)
    if (l.edge == edge && l.forward == forward && (!best || l.index > best->index)) best = &l;
  if (!best || best->points.empty()) return -1;
  // along is a share from 0 to 1 and must not be negative, as it becomes an unsigned index. It is
  // rounded to the nearest point: with 6 points, 0.5 gives index 3.
  size_t i = std::min(best->points.size() - 1,
                      static_cast<size_t>(along * static_cast<float>(best->points.size() - 1) + 0.5f));
  // Steps back from the last point, whose successor lies in the junction, so that the heading
  // follows the road and not a turn.
  if (i + 1 >= best->points.size() && i > 0) --i;
  int id = best->points[i];
  heading = Heading(id);
  return id;
}

bool CityLayout::OnPavement(const Vector2& p) const {
  // A slab spans its whole block, so grass and buildings inside it count as well; the half metre
  // keeps clear of the kerb. Yaw is ignored, which works because BuildBlocks does not turn the
  // slabs.
  for (const CityBox& b : boxes_)
    if (b.material == "sidewalk" && std::fabs(p.x - b.center.x) < b.size.x / 2 - 0.5f &&
        std::fabs(p.y - b.center.z) < b.size.z / 2 - 0.5f)
      return true;
  return false;
}

Vector2 CityLayout::Pavement(int edge, float along, bool right) const {
  const RoadEdge& e = edges_[static_cast<size_t>(edge)];
  float length = PathLength(e.path);
  auto piece = SubPath(e.path, 0, length * along);
  Vector2 p = piece.back();
  // The direction comes from the last segment of the piece, so on a curve the offset follows the
  // road at that very spot.
  Vector2 d = Normalized(piece.size() >= 2 ? piece.back() - piece[piece.size() - 2] : e.path[1] - e.path[0]);
  // Half a road of 3.5 m, half a pavement of 3 m and 0.3 m more give 5.3 m from the centre.
  // Whether a block really lies there is not checked here; OnPavement can tell.
  return p + RightOf(d) * ((right ? 1.f : -1.f) * (e.road->HalfWidth() + d_.sidewalk / 2 + 0.3f));
}

}  // namespace trelvona
