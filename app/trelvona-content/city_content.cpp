// The cities as places: each content/cities/NAME.json description becomes
// content/generated/city/NAME.json, included by the city's scenes/NAME/city.json: the
// static world merged per chunk (one StaticChunk object each) and the traffic's lane
// graph on the same roads.
#include "app/trelvona-content/city_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/engine/static_chunk.h"

namespace trelvona {

namespace {

using json = nlohmann::ordered_json;

// Works in double so that the JSON gets a short number: 0.1f widens to about 0.1000000015, and
// rounding to hundredths turns that back into 0.1. Halves round away from zero.
double Round2(float v) { return std::round(static_cast<double>(v) * 100) / 100; }

struct ChunkData {
  std::vector<std::string> materials;
  std::map<std::string, int> materialIndex;
  json boxes = json::array(), quads = json::array(), names = json::array();
  // Gives a material's index within this chunk, adding it on first use. The size is read before
  // the push, so a new name gets the position it is then stored at: the first name is 0, the
  // second 1, and asking for the first again returns 0.
  int Material(const std::string& name) {
    auto [it, added] = materialIndex.emplace(name, static_cast<int>(materials.size()));
    if (added) materials.push_back(name);
    return it->second;
  }
};

// The texture a role's surfaces wear, laid on by world position (or, with no tile, by the
// surface's own coordinates), and the mean colour of
// that texture: the material's colour is divided by it, so a textured surface keeps the
// colour the city description gives it on average.
struct RoleTexture {
  const char* role;
  const char* texture;
  float tile;  // metres a repeat covers
  Color mean;
};

const RoleTexture kRoleTextures[] = {
    {"asphalt", "asphalt", 6, Color::FromBytes(70, 70, 70)},
    {"lot", "asphalt", 6, Color::FromBytes(70, 70, 70)},
    {"ground", "grass", 8, Color::FromBytes(80, 130, 50)},
    {"grass", "grass", 8, Color::FromBytes(80, 130, 50)},
    {"island", "grass", 8, Color::FromBytes(80, 130, 50)},
    // Laid along the line's own strip, not by world position.
    {"marking", "lane_line", 0, Color::FromBytes(200, 200, 200)},
    {"centreLine", "lane_line", 0, Color::FromBytes(200, 200, 200)},
    // Four storeys a repeat; the glass lights up at night.
    {"building", "facade", 12, Color::FromBytes(190, 190, 190)},
    {"buildingAlt", "facade", 12, Color::FromBytes(190, 190, 190)},
};

// The glowing head of a street lamp lights the street under it at night.
constexpr const char* kLampRole = "lampLight";
constexpr float kLampRange = 17, kLampIntensity = 12;

std::string Hex(const Color& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(std::lround(c.r * 255)),
                static_cast<unsigned>(std::lround(c.g * 255)), static_cast<unsigned>(std::lround(c.b * 255)));
  return text;
}

// The colour that, times the texture's mean, gives the description's colour.
std::string Tint(const std::string& colour, const Color& mean) {
  Color c;
  if (!Color::FromHex(colour, c)) return colour;
  // The floor of 0.01 prevents a division by zero. A channel of 0.4 over a mean of 0.8 becomes
  // 0.5; one brighter than the mean would pass 1 and is capped, so it comes out darker than
  // described.
  auto part = [](float v, float m) { return std::clamp(v / std::max(m, 0.01f), 0.f, 1.f); };
  return Hex(Color{part(c.r, mean.r), part(c.g, mean.g), part(c.b, mean.b), 1});
}

// The palette maps role to material, so this searches it backwards. If several roles share a
// material, the first in the palette's order decides its texture; a material that no role names
// gets an empty role and stays plain.
std::string RoleOf(const CityDescription& d, const std::string& material) {
  for (auto& [role, name] : d.palette)
    if (name == material) return role;
  return "";
}

json Materials(const CityDescription& d) {
  json out = json::array();
  for (auto& [name, colour] : d.colors) {
    std::string role = RoleOf(d, name);
    json m = {{"name", name}, {"colors", {{"_Color", colour}}}};
    for (const RoleTexture& t : kRoleTextures)
      if (role == t.role) {
        m["colors"]["_Color"] = Tint(colour, t.mean);
        m["textures"] = {{"_MainTex", t.texture}};
        m["floats"] = {{"_WorldTile", t.tile}};
      }
    if (auto it = d.emission.find(name); it != d.emission.end()) {
      m["colors"]["_EmissionColor"] = it->second;
      m["keywords"] = json::array({"_EMISSION"});
    }
    // Replaces the whole floats object. That loses nothing as long as the lamp role has no row in
    // kRoleTextures, which would have put _WorldTile there.
    if (role == kLampRole) m["floats"] = {{"_LightRange", kLampRange}, {"_LightIntensity", kLampIntensity}};
    out.push_back(m);
  }
  return out;
}

json Chunks(const CityLayout& city) {
  const CityDescription& d = city.description();
  float half = city.Half() + 10;
  // Rounded up so that a chunk is at most chunkSize wide: 1020 m at 200 m gives 6 chunks of 170 m.
  int n = std::max(1, static_cast<int>(std::ceil(2 * half / d.chunkSize)));
  float step = 2 * half / static_cast<float>(n);
  auto chunkOf = [&](float x, float z) {
    // A point on the far edge would give index n, and one outside the ground could fall below 0 or
    // above n; the clamp puts them in the border chunk.
    int i = std::clamp(static_cast<int>((x + half) / step), 0, n - 1);
    int j = std::clamp(static_cast<int>((z + half) / step), 0, n - 1);
    return i * n + j;
  };
  std::vector<ChunkData> chunks(static_cast<size_t>(n * n));
  for (const CityBox& b : city.boxes()) {
    ChunkData& c = chunks[static_cast<size_t>(chunkOf(b.center.x, b.center.z))];
    int m = c.Material(d.palette.at(b.material));
    // Eight numbers a box in one flat list: material index, centre, size, yaw. The name is pushed
    // once a box, so boxNames[k] belongs to the numbers from 8k to 8k + 7.
    for (float v : {static_cast<float>(m), b.center.x, b.center.y, b.center.z, b.size.x, b.size.y, b.size.z, b.yaw})
      c.boxes.push_back(Round2(v));
    c.names.push_back(b.name);
  }
  for (const CityQuad& q : city.quads()) {
    Vector2 mid{0, 0};
    for (auto& p : q.corners) mid = mid + p * 0.25f;
    ChunkData& c = chunks[static_cast<size_t>(chunkOf(mid.x, mid.y))];
    // Ten numbers a quad: material index, height, then x and z of the four corners, z being held
    // in the corner's y.
    c.quads.push_back(c.Material(d.palette.at(q.material)));
    c.quads.push_back(Round2(q.height));
    for (auto& p : q.corners) {
      c.quads.push_back(Round2(p.x));
      c.quads.push_back(Round2(p.y));
    }
  }
  json root = {{"name", kCityRoot}, {"children", json::array()}};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      ChunkData& c = chunks[static_cast<size_t>(i * n + j)];
      // Adding a box or a quad registers its material, so a chunk without materials holds nothing
      // and is left out.
      if (c.materials.empty()) continue;
      root["children"].push_back({{"name", "Chunk_" + std::to_string(i) + "_" + std::to_string(j)},
                                  {"components", json::array({{{"type", "StaticChunk"},
                                                               {"materials", c.materials},
                                                               {"boxes", c.boxes},
                                                               {"quads", c.quads},
                                                               {"boxNames", c.names}}})}});
    }
  return root;
}

json Lanes(const CityLayout& city) {
  json root = {{"name", kLanesRoot}, {"children", json::array()}};
  const auto& points = city.lanePoints();
  for (const LanePoint& p : points) {
    json next = json::array();
    // Links are written as absolute object paths, such as "/TrafficLanes/Row_1_2_F0_3", so point
    // names must be unique within a city.
    for (int n : p.next) next.push_back(std::string("/") + kLanesRoot + "/" + points[static_cast<size_t>(n)].name);
    json waypoint = {{"type", "TrafficWaypoint"}, {"next", next}, {"speedLimit", Round2(p.speedLimit)}};
    if (!p.spawn) waypoint["spawn"] = false;
    root["children"].push_back({{"name", p.name},
                                {"position", json::array({Round2(p.p.x), 0, Round2(p.p.y)})},
                                {"components", json::array({waypoint})}});
  }
  return root;
}

// Returns an empty text on success, else the first error. A city that fails stops the run, but
// files already written for the cities before it stay.
std::string Generate(const ContentContext& ctx) {
  for (const char* name : kCityNames) {
    try {
      CityLayout city(LoadCity(ctx, name));
      json doc = {{"materials", Materials(city.description())}, {"objects", json::array({Chunks(city), Lanes(city)})}};
      if (auto err =
              WriteIfChanged(ctx.contentDir / "generated" / "city" / (std::string(name) + ".json"), doc.dump() + "\n");
          !err.empty())
        return err;
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  return "";
}

// Nothing reads this constant; it exists so that its initialiser registers the generator during
// static initialisation.
const bool registered = ContentGenerators::Add({"city", Generate, CheckCities});

}  // namespace

CityDescription LoadCity(const ContentContext& ctx, const std::string& name) {
  return CityDescription::Load(ctx.contentDir / "cities" / (name + ".json"));
}

const CityLayout& CityFor(const ContentContext& ctx, const std::string& name) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<CityLayout>> made;
  auto& slot = made[{ctx.contentDir.string(), name}];
  // If loading throws, the slot stays empty and the next call tries again. The layout sits behind
  // a pointer, so returned references stay valid as more cities are added.
  if (!slot) slot = std::make_unique<CityLayout>(LoadCity(ctx, name));
  return *slot;
}

}  // namespace trelvona
