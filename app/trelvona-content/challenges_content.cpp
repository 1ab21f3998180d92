// The cities' challenge content, placed on each city's roads and districts: speed
// cameras on long straights, mystery boxes on the square and pavements, spawn points on
// lanes, and the city event zones with their courses in the parking lot and stunt park. Written to
// content/generated/challenges/<city>.json and included by <city>/challenges.json.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/trelvona-content/city_content.h"
#include "app/trelvona-content/content_generator.h"

namespace trelvona {
namespace {

using json = nlohmann::ordered_json;

// One row per city. The name picks the layout through CityFor, prefixes the speed cameras' keys
// and names the output file; the counts drive the loops in Courses, SpeedCameras and MysteryBoxes.
// Spawn points have no count here, as SpawnPoints writes four for either city.
struct City {
  const char* name;  // file name
  int eventCourses;  // per kind
  int speedCameras;
  int boxes;
};

// Generate and Check both walk this table, so a new row gets its file written and checked with no
// other change here.
const City kCities[] = {{"day", 6, 4, 6}, {"night", 6, 4, 6}};

// Widening to double before rounding keeps the JSON numbers short: 0.05f becomes 5 / 100 and is
// written as 0.05, not as the long expansion of the float.
double Round2(float v) { return std::round(static_cast<double>(v) * 100) / 100; }
json Vec(float x, float y, float z) { return json::array({Round2(x), Round2(y), Round2(z)}); }
// Heading in degrees from +z towards +x, with the vector's y standing for world z. The swapped
// atan2 arguments give this: {0, 1} is 0 and {1, 0} is 90.
float YawOf(Vector2 d) { return std::atan2(d.x, d.y) * 180.f / 3.14159265f; }

json TriggerBox(float sx, float sy, float sz) {
  return {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(sx, sy, sz)}};
}

// The material is given by name and has to match an entry of PlaceMaterials, which goes into the
// same document.
json Renderer(const std::string& mesh, json scale, const std::string& material) {
  return {
      {"type", "Renderer"}, {"mesh", mesh}, {"meshScale", std::move(scale)}, {"materials", json::array({material})}};
}

// A coloured disc high over a place, tagged so that only the map cameras draw it.
json MapMarker(const std::string& material, float across) {
  return {{"name", "MapMarker"},
          {"tag", "MapMarker"},
          {"position", Vec(0, 8, 0)},
          {"components", json::array({Renderer("cylinder", Vec(across, 0.05f, across), material)})}};
}

// What the places look like: the map markers' colours, the boxes' shine, the speed
// cameras' posts.
json PlaceMaterials() {
  auto glow = [](const char* name, const char* hex) {
    return json{{"name", name},
                {"colors", {{"_Color", hex}, {"_EmissionColor", hex}}},
                {"keywords", json::array({"_EMISSION"})}};
  };
  return json::array(
      {glow("MapSpeedCamera", "#FF3B30"),
       glow("MapMysteryBox", "#FFD60A"),
       glow("MapEvent", "#BF5AF2"),
       {{"name", "MysteryBoxGold"},
        {"colors", {{"_Color", "#E8B923"}, {"_EmissionColor", "#3A2C00"}}},
        {"floats", {{"_Glossiness", 0.8f}}},
        {"keywords", json::array({"_EMISSION"})}},
       {{"name", "MysteryBoxMoney"},
        {"colors", {{"_Color", "#3DBE5A"}, {"_EmissionColor", "#08300F"}}},
        {"floats", {{"_Glossiness", 0.8f}}},
        {"keywords", json::array({"_EMISSION"})}},
       {{"name", "SpeedCameraPost"}, {"colors", {{"_Color", "#6A7078"}}}, {"floats", {{"_Glossiness", 0.4f}}}},
       {{"name", "SpeedCameraHead"}, {"colors", {{"_Color", "#F2F2F2"}}}, {"floats", {{"_Glossiness", 0.5f}}}}});
}

// A camera watches one direction of a long straight, a little after its start: its
// trigger spans that side's lanes. Its "RunOut" point, at the straight's end on the
// right-hand lane, is where a driver timed by it can stop.
json SpeedCameras(const City& c, const CityLayout& city) {
  constexpr float kFromStart = 25;
  json root = {{"name", "SpeedCameras"}, {"children", json::array()}};
  auto straights = city.LongStraights(90);
  for (int i = 0; i < c.speedCameras && !straights.empty(); ++i) {
    // Steps of five spread the cameras over the list instead of taking neighbours: with 7
    // straights, cameras 0 to 3 take entries 0, 5, 3 and 1.
    const RoadEdge& e = city.edges()[static_cast<size_t>(straights[static_cast<size_t>(i * 5 % straights.size())])];
    // Even cameras watch traffic from a to b, odd ones from b to a. Swapping first and last here
    // lets the rest of the loop ignore the direction.
    bool forward = i % 2 == 0;
    const RoadNode& first = city.nodes()[static_cast<size_t>(forward ? e.a : e.b)];
    const RoadNode& last = city.nodes()[static_cast<size_t>(forward ? e.b : e.a)];
    Vector2 d = last.p - first.p;
    float length = d.Magnitude();
    d = d * (1 / length);
    Vector2 right{d.y, -d.x};
    float half = e.road->HalfWidth();
    // A quarter of the road's width to the right is the middle of that side's lanes. The trigger
    // is as wide as the half-width, so it runs from the centre line to the road's edge.
    Vector2 at = first.p + d * (first.trim + kFromStart) + right * (half / 2);
    // Distance from the camera to one metre short of the far trim. With a length of 120 and trims
    // of 8, the camera stands at 33 and the run-out is 120 - 8 - 8 - 25 - 1 = 78, ending at 111.
    float runOut = length - last.trim - first.trim - kFromStart - 1;
    // Children are placed in the camera's own frame, with z along the driving direction, so RunOut
    // goes down 1.5 to reach the ground. Target speeds cycle through 50, 60 and 70. The key joins
    // city and index, as in "daySpeedCheck0", and speedCheckChildNo must equal the camera's place
    // among the children; Check tests both.
    root["children"].push_back(
        {{"name", "SpeedCamera" + std::to_string(i)},
         {"tag", "SpeedCamera"},
         {"position", Vec(at.x, 1.5f, at.y)},
         {"rotation", Vec(0, YawOf(d), 0)},
         {"components", json::array({TriggerBox(half, 3, 1),
                                     {{"type", "SpeedCheckInfo"},
                                      {"targetSpeed", 50 + 10 * (i % 3)},
                                      {"speedCheckNo", std::string(c.name) + "SpeedCheck" + std::to_string(i)},
                                      {"speedCheckChildNo", i}}})},
         {"children",
          json::array({{{"name", "Passed"}, {"active", false}, {"position", Vec(0, 2.5f, 0)}},
                       {{"name", "RunOut"}, {"position", Vec(half / 2 - e.road->laneWidth / 2, -1.5f, runOut)}},
                       // The post stands on the pavement at the road's edge.
                       {{"name", "Post"},
                        {"position", Vec(half / 2 + 1, 0.5f, 0)},
                        {"components", json::array({Renderer("cylinder", Vec(0.16f, 2, 0.16f), "SpeedCameraPost")})}},
                       {{"name", "Head"},
                        {"position", Vec(half / 2 + 1, 2.6f, 0)},
                        {"components", json::array({Renderer("box", Vec(0.45f, 0.35f, 0.7f), "SpeedCameraHead")})}},
                       MapMarker("MapSpeedCamera", 9)})}});
  }
  return root;
}

// Half the boxes stand about the square, the others on pavements beside the streets.
Vector2 BoxSpot(const CityLayout& city, int i) {
  CityRect square = city.Square();
  Vector2 mid = square.Center();
  if (i % 2 == 0) {
    // Even indices 0, 2 and 4 give 0, 2.6 and 5.2 radians, which spreads the boxes round a circle
    // of 0.3 of the square's width.
    float a = static_cast<float>(i) * 1.3f;
    return mid + Vector2{std::cos(a), std::sin(a)} * ((square.x1 - square.x0) * 0.3f);
  }
  // The pavement of a building block: the first street with one on its right, from the i-th on.
  const auto& edges = city.edges();
  for (size_t k = 0; k < edges.size(); ++k) {
    // The search starts seven edges further on per index and wraps round, so each edge comes up at
    // most once: with 20 edges, boxes 1, 3 and 5 start at 7, 1 and 15.
    size_t e = (k + static_cast<size_t>(i) * 7) % edges.size();
    if (!edges[e].straight) continue;
    Vector2 p = city.Pavement(static_cast<int>(e), 0.41f, true);
    if (city.OnPavement(p)) return p;
  }
  return mid;
}

json MysteryBoxes(const City& c, const CityLayout& city) {
  json root = {{"name", "MysteryBoxes"}, {"children", json::array()}};
  for (int i = 0; i < c.boxes; ++i) {
    // BoxSpot splits by the same parity, which is why gold boxes look for a pavement and money
    // boxes stand on the square. Changing one test alone breaks that pairing.
    bool gold = i % 2 == 1;
    Vector2 spot = BoxSpot(city, i);
    // Pavements are raised by the kerb, so the box is lifted with them and its centre stays one
    // metre above the ground under it.
    float ground = city.OnPavement(spot) ? city.description().kerb : 0;
    // With six boxes, money pays 500, 1000 and 1500 for indices 0, 2 and 4, and gold pays 10, 20
    // and 30 for 1, 3 and 5.
    root["children"].push_back({{"name", "MysteryBox" + std::to_string(i)},
                                {"tag", "MysteryBox"},
                                {"position", Vec(spot.x, ground + 1, spot.y)},
                                {"components", json::array({TriggerBox(2, 2, 2),
                                                            {{"type", "MysteryBoxInfo"},
                                                             {"rewardamount", gold ? 5 + 5 * i : 500 + 250 * i},
                                                             {"gold", gold},
                                                             {"money", !gold}},
                                                            {{"type", "MysteryBoxRotate"}, {"speed", 60}},
                                                            Renderer("box", Vec(1.2f, 1.2f, 1.2f),
                                                                     gold ? "MysteryBoxGold" : "MysteryBoxMoney")})},
                                {"children", json::array({MapMarker("MapMysteryBox", 8)})}});
  }
  return root;
}

// Start places on the right-hand lane of long straights, facing along it.
json SpawnPoints(const CityLayout& city) {
  json root = {{"name", "SpawnPoints"}, {"active", false}, {"children", json::array()}};
  // The paths collected here spell out the root's and each spawn's name, so a rename has to be
  // made in both places.
  json picker = {{"type", "FreeDriveSpawnPoint"}, {"spawnPoints", json::array()}};
  auto straights = city.LongStraights(80);
  for (int i = 0; i < 4; ++i) {
    std::string name = "Spawn" + std::to_string(i);
    Vector2 heading;
    // LanePointOn returns an index into lanePoints and sets the heading as well. The straights are
    // taken in steps of three from the second: with 7 of them, entries 1, 4, 0 and 3.
    int point =
        city.LanePointOn(straights[static_cast<size_t>((i * 3 + 1) % straights.size())], i % 2 == 1, 0.4f, heading);
    Vector2 p = city.lanePoints()[static_cast<size_t>(point)].p;
    picker["spawnPoints"].push_back("/SpawnPoints/" + name);
    root["children"].push_back(
        {{"name", name},
         {"active", false},
         {"components",
          json::array(
              {{{"type", "SpawnPoint"}, {"spawnPoint", "/SpawnPoints/" + name + "/Marker"}, {"cars", "/Cars"}}})},
         {"children",
          json::array(
              {{{"name", "Marker"}, {"position", Vec(p.x, 0.1f, p.y)}, {"rotation", Vec(0, YawOf(heading), 0)}}})}});
  }
  // The array takes a copy of the picker, so it is attached only after the loop has filled its
  // list of paths.
  root["components"] = json::array({picker});
  return root;
}

// Event courses and zones keep to the side of their district, clear of its levels.
constexpr float kEventSide = 25;

// A slot: the "Inside" volume and its four boundary triggers.
json Slot(const std::string& name, Vector2 at, float yaw, bool active) {
  auto boundary = [&](int n, float dx, float dz, float sx, float sz) {
    return json{{"name", "Outside" + std::to_string(n)},
                {"position", Vec(dx, 0.8f, dz)},
                {"components", json::array({TriggerBox(sx, 2, sz)})}};
  };
  // The Inside box reaches 1.7 sideways and 3.75 lengthways, and the boundaries' inner faces lie
  // at 2.1 and 4.9, which leaves 0.4 and 1.15 between them. CheckBay in city_check.cpp measures
  // the bay from Outside1 and Outside4 and the run into it from Approach, so those names and
  // offsets must stay in step with it.
  return {{"name", name},
          {"active", active},
          {"position", Vec(at.x, 0, at.y)},
          {"rotation", Vec(0, yaw, 0)},
          {"children", json::array({{{"name", "Inside"},
                                     {"tag", "Inside"},
                                     {"position", Vec(0, 0.8f, 0)},
                                     {"components", json::array({TriggerBox(3.4f, 2, 7.5f)})}},
                                    boundary(1, 0, 5, 4, 0.2f),
                                    boundary(2, 0, -5, 4, 0.2f),
                                    boundary(3, 2.2f, 0, 0.2f, 10),
                                    boundary(4, -2.2f, 0, 0.2f, 10),
                                    // Where a driver lines up, on the side the district is entered from.
                                    {{"name", "Approach"}, {"position", Vec(0, 0, -12)}}})}};
}

// The courses stand beside the district's levels, side by side across it.
json Courses(const City& c, const std::string& root, const Frame& district, float depth) {
  json parent = {{"name", root}, {"active", false}, {"children", json::array()}};
  // The courses of a district share the same spots, since a slot's position depends on k alone:
  // 25, 33 and 41 across. They are all written inactive.
  for (int i = 0; i < c.eventCourses; ++i) {
    std::string course = "Course" + std::to_string(i);
    int slots = 1 + i % 3;
    // One, two or three slots give 75, 90 or 105. Courses are named from 0, but levelNo counts
    // from 1.
    json info = {{"type", "EventInfo"}, {"Time", 60 + 15 * slots}, {"levelNo", i + 1}, {"parkingArea", json::array()}};
    json obj = {{"name", course}, {"active", false}, {"children", json::array()}};
    for (int k = 0; k < slots; ++k) {
      std::string slot = "Slot" + std::to_string(k);
      Vector2 at = district.ToWorld({kEventSide + 8.f * static_cast<float>(k), depth});
      obj["children"].push_back(Slot(slot, at, district.yaw, k == 0));
      info["parkingArea"].push_back("/" + root + "/" + course + "/" + slot);
    }
    // Copied in after the slot loop, because parkingArea has to be complete by then.
    obj["components"] = json::array({info});
    parent["children"].push_back(obj);
  }
  return parent;
}

json EventZones(const CityLayout& city) {
  auto zone = [](const char* name, const char* tag, Vector2 at) {
    return json{{"name", name},
                {"tag", tag},
                {"position", Vec(at.x, 1.5f, at.y)},
                {"components", json::array({TriggerBox(12, 3, 12)})},
                {"children", json::array({MapMarker("MapEvent", 14)})}};
  };
  // Both zones lie 33 across, in line with the second slot, at depths 12 and 16 where the courses
  // have 40 and 50. CheckFreeDrive finds them under Events by these names.
  return {{"name", "Events"},
          {"children",
           json::array({zone("ParkingEventZone", "ParkingEvent", city.ParkingFrame().ToWorld({kEventSide + 8, 12})),
                        zone("ParkourEventZone", "ParkourEvent", city.StuntFrame().ToWorld({kEventSide + 8, 16}))})}};
}

json CityContent(const City& c, const CityLayout& city) {
  json doc = {{"materials", PlaceMaterials()},
              {"objects", json::array({SpeedCameras(c, city), MysteryBoxes(c, city), SpawnPoints(city),
                                       EventZones(city), Courses(c, "ParkingEventCourses", city.ParkingFrame(), 40),
                                       Courses(c, "ParkourEventCourses", city.StuntFrame(), 50)})}};
  return doc;
}

std::filesystem::path FileOf(const ContentContext& ctx, const City& c) {
  return ctx.contentDir / "generated" / "challenges" / (std::string(c.name) + ".json");
}

// Returns an empty string on success, otherwise the first error. It stops at that city, and files
// already written for earlier ones stay.
std::string Generate(const ContentContext& ctx) {
  for (const City& c : kCities) {
    std::string text;
    try {
      text = CityContent(c, CityFor(ctx, c.name)).dump(1) + "\n";
    } catch (const std::exception& e) {
      return e.what();
    }
    if (auto err = WriteIfChanged(FileOf(ctx, c), text); !err.empty()) return err;
  }
  return "";
}

// Reads the written files back without building the layout again. A missing or unreadable file is
// noted and the next city still gets its turn, so one run gathers the problems of both.
std::vector<std::string> Check(const ContentContext& ctx) {
  std::vector<std::string> problems;
  for (const City& c : kCities) {
    auto file = FileOf(ctx, c);
    std::ifstream in(file);
    if (!in) {
      problems.push_back(file.string() + ": missing");
      continue;
    }
    json doc;
    try {
      in >> doc;
    } catch (const std::exception& e) {
      problems.push_back(file.string() + ": " + e.what());
      continue;
    }
    // The set starts afresh for each city, so a key is compared only within its own file; the city
    // name in the key keeps the two files apart.
    std::set<std::string> cameraKeys;
    for (auto& root : doc["objects"]) {
      if (root["name"] != "SpeedCameras") continue;
      // Advances once per child of SpeedCameras, whatever components it has, so it is the position
      // speedCheckChildNo must match.
      int index = 0;
      for (auto& cam : root["children"]) {
        for (auto& comp : cam["components"]) {
          if (comp["type"] != "SpeedCheckInfo") continue;
          std::string key = comp["speedCheckNo"];
          if (!cameraKeys.insert(key).second)
            problems.push_back(file.string() + ": /SpeedCameras/" + cam["name"].get<std::string>() +
                               ": SpeedCheckInfo.speedCheckNo: \"" + key + "\" used twice");
          if (comp["speedCheckChildNo"] != index)
            problems.push_back(file.string() + ": /SpeedCameras/" + cam["name"].get<std::string>() +
                               ": SpeedCheckInfo.speedCheckChildNo: not its position");
        }
        ++index;
      }
    }
  }
  return problems;
}

// The variable exists for its initialiser, which adds the generator and its check under this name
// during static initialisation.
const bool registered = ContentGenerators::Add({"challenges", Generate, Check});

}  // namespace
}  // namespace trelvona
