#pragma once
// A city as the content tool builds it: the description file (content/cities/NAME.json)
// read and checked, and the layout made from it, deterministically: the road network
// (ring boulevard, avenues, streets, a diagonal, a curve, a roundabout), the traffic's
// lanes on it, the blocks with their pavements and buildings, parks, lamps, the edge
// walls, and the districts the levels and events are placed in.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/trelvona-content/content_generator.h"
#include "platform/engine/math.h"

namespace trelvona {

struct RoadClass {
  std::string name;
  int lanes = 2;  // both directions together
  float laneWidth = 3.5f;
  float speedLimit = 40;  // km/h
  int LanesPerDirection() const { return lanes / 2; }
  float HalfWidth() const { return laneWidth * static_cast<float>(lanes) / 2; }
};

struct Cell {
  int column = 0, row = 0;
  bool operator<(const Cell& o) const { return column != o.column ? column < o.column : row < o.row; }
  bool operator==(const Cell& o) const = default;
};

// Cells from `first` to `last`, both included: one district, its inner streets left out.
struct CellSpan {
  Cell first, last;
  bool Contains(const Cell& c) const {
    return c.column >= first.column && c.column <= last.column && c.row >= first.row && c.row <= last.row;
  }
};

struct CityDescription {
  std::string name;
  unsigned seed = 1;
  int columns = 5, rows = 5;  // blocks across and along
  float blockSize = 120;      // grid spacing, road centre to road centre
  float margin = 24;          // from the ring's centre line to the edge wall
  float chunkSize = 160;
  RoadClass avenue{"avenue", 4, 3.5f, 60}, street{"street", 2, 3.5f, 40};
  std::vector<int> avenueColumns, avenueRows;  // inner grid lines that are avenues
  float ringCornerRadius = 36;
  Cell diagonal{1, 3}, curve{3, 1};
  Cell roundabout{3, 3};  // a grid node, not a cell
  float roundaboutRadius = 18;
  float sidewalk = 3, kerb = 0.12f;
  float buildingHeightMin = 8, buildingHeightMax = 40;
  float footprintMin = 12, footprintMax = 30;
  float setback = 1.5f, density = 0.85f;
  float lampSpacing = 32, lampHeight = 6;
  float treeSpacing = 10;
  float wallHeight = 3, wallThickness = 1;
  CellSpan parking{{1, 0}, {1, 0}}, stunt{{0, 1}, {0, 2}}, drift{{4, 1}, {4, 2}}, square{{2, 2}, {2, 2}};
  std::vector<Cell> parks;
  std::map<std::string, std::string> palette;   // role -> material name
  std::map<std::string, std::string> colors;    // material name -> #RRGGBB[AA]
  std::map<std::string, std::string> emission;  // material name -> emission colour

  float Size() const { return static_cast<float>(std::max(columns, rows)) * blockSize + 2 * margin; }
  // Reads and checks a description; throws std::runtime_error naming the file and field.
  static CityDescription Load(const std::filesystem::path& file);
};

struct RoadNode {
  Vector2 p;
  bool roundabout = false;
  float trim = 0;          // where the roads' lanes end, measured from the centre
  std::vector<int> edges;  // incident edges
};

struct RoadEdge {
  int a = -1, b = -1;
  const RoadClass* road = nullptr;
  std::vector<Vector2> path;  // centre line from node a to node b
  std::string name;
  bool straight = true;
};

// A traffic lane point. Lanes run on the right of the road (right-hand traffic).
struct LanePoint {
  Vector2 p;
  std::vector<int> next;
  float speedLimit = 40;
  bool spawn = true;  // false inside junctions
  int edge = -1;      // the road it lies on, -1 in a junction
  std::string name;
};

// A lane of one direction of a road, as indices of its points in order.
struct Lane {
  int edge = -1;
  bool forward = true;  // from node a to node b
  int index = 0;        // 0 next to the centre line
  std::vector<int> points;
};

struct CityBox {
  std::string name;
  std::string material;  // palette role
  Vector3 center, size;
  float yaw = 0;
};

struct CityQuad {
  std::string material;  // palette role
  float height = 0;
  Vector2 corners[4];
};

// A placement frame: level content is written around the origin facing +z; the frame
// puts that origin and direction in the city.
struct Frame {
  Vector2 origin;
  float yaw = 0;  // degrees
  Vector2 ToWorld(const Vector2& local) const;
};

struct CityRect {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  Vector2 Center() const { return {(x0 + x1) / 2, (z0 + z1) / 2}; }
  bool Contains(const Vector2& p, float inset = 0) const {
    return p.x >= x0 + inset && p.x <= x1 - inset && p.y >= z0 + inset && p.y <= z1 - inset;
  }
};

class CityLayout {
 public:
  explicit CityLayout(const CityDescription& d);

  const CityDescription& description() const { return d_; }
  const std::vector<RoadNode>& nodes() const { return nodes_; }
  const std::vector<RoadEdge>& edges() const { return edges_; }
  const std::vector<LanePoint>& lanePoints() const { return points_; }
  const std::vector<Lane>& lanes() const { return lanes_; }
  const std::vector<CityBox>& boxes() const { return boxes_; }
  const std::vector<CityQuad>& quads() const { return quads_; }

  // District frames: origin at the district's entrance, +z into it.
  Frame ParkingFrame() const;
  Frame StuntFrame() const;
  Frame DriftFrame() const;
  CityRect ParkingLot() const { return Interior(d_.parking); }
  CityRect StuntPark() const { return Interior(d_.stunt); }
  CityRect DriftYard() const { return Interior(d_.drift); }
  CityRect Square() const { return Interior(d_.square); }
  // Long straights of avenues: where speed cameras go.
  std::vector<int> LongStraights(float minLength) const;
  // A lane point on the road `edge`, `along` (0..1) of the way, in the right-most lane of
  // that direction; its direction of travel is returned in `heading`.
  int LanePointOn(int edge, bool forward, float along, Vector2& heading) const;
  Vector2 Heading(int point) const;
  // The centre line of the road a lane point lies on, across from it, and the road's half width.
  Vector2 RoadCentre(int point, float& halfWidth) const;
  // A point on the pavement beside the road `edge`, `along` of the way, on the given side.
  Vector2 Pavement(int edge, float along, bool right) const;
  // On a building block's raised pavement (or lawn), at the kerb's height.
  bool OnPavement(const Vector2& p) const;
  float GridX(int i) const;
  float GridZ(int j) const;
  float Half() const { return d_.Size() / 2; }

 private:
  enum class CellKind { Block, Park, Lot, Square };
  CellKind KindOf(const Cell& c) const;
  const RoadClass& LineClass(bool vertical, int index) const;
  CityRect CellRect(const Cell& c) const;
  CityRect Interior(const CellSpan& span) const;
  bool Missing(const Cell& a, const Cell& b) const;
  int NodeAt(int i, int j) const;

  void BuildNodes();
  void BuildEdges();
  int AddEdge(int a, int b, const RoadClass& road, std::vector<Vector2> path, const std::string& name);
  void BuildLanes();
  void ConnectJunction(int node);
  void ConnectRoundabout(int node);
  void BuildRoads();
  void BuildMarkings(const RoadEdge& e);
  void BuildBlocks();
  void BuildBuildings(const Cell& c, const CityRect& r, Dice& dice);
  void BuildParks(Dice& dice);
  void BuildLots();
  void PaintBays();
  void BuildLamps();
  void BuildEdgeWalls();
  void BuildGround();
  float DistanceToRoad(const Vector2& p) const;  // to the nearest asphalt edge, negative on it

  void Strip(const std::vector<Vector2>& path, float s0, float s1, float offset, float width, float height,
             const std::string& material);
  void Box(const std::string& name, const std::string& material, Vector3 center, Vector3 size, float yaw = 0);

  CityDescription d_;
  std::vector<RoadNode> nodes_;
  std::vector<RoadEdge> edges_;
  std::vector<LanePoint> points_;
  std::vector<Lane> lanes_;
  std::vector<CityBox> boxes_;
  std::vector<CityQuad> quads_;
  std::map<std::pair<int, int>, int> nodeIndex_;
};

}  // namespace trelvona
