// The cities' challenge content: traffic lanes, speed cameras, mystery boxes, spawn
// points, and the city event zones with their courses. Written to
// content/generated/challenges/<city>.json and included by <city>/challenges.json.
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/trelvona-content/content_generator.h"

namespace trelvona {
namespace {

using json = nlohmann::ordered_json;

struct City {
  const char* name;    // file name
  int eventCourses;    // per kind
  int speedCameras;
  int boxes;
  float ring;          // half side of the ring road, metres
};

const City kCities[] = {{"day", 6, 4, 6, 120}, {"night", 6, 4, 6, 110}};

json Vec(float x, float y, float z) { return json::array({x, y, z}); }

json TriggerBox(float sx, float sy, float sz) {
  return {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(sx, sy, sz)}};
}

// Two lanes around a square ring road, one each way, as closed chains of waypoints.
json Lanes(const City& c) {
  json lanes = {{"name", "TrafficLanes"}, {"children", json::array()}};
  const float step = 20;
  for (int lane = 0; lane < 2; ++lane) {
    float half = c.ring + (lane == 0 ? -2.f : 2.f);
    std::vector<std::pair<float, float>> points;
    for (float t = -half; t < half; t += step) points.push_back({t, -half});
    for (float t = -half; t < half; t += step) points.push_back({half, t});
    for (float t = half; t > -half; t -= step) points.push_back({t, half});
    for (float t = half; t > -half; t -= step) points.push_back({-half, t});
    if (lane == 1) std::reverse(points.begin(), points.end());
    std::string laneName = lane == 0 ? "Clockwise" : "Anticlockwise";
    json laneObj = {{"name", laneName}, {"children", json::array()}};
    for (size_t i = 0; i < points.size(); ++i) {
      std::string next = "/TrafficLanes/" + laneName + "/W" + std::to_string((i + 1) % points.size());
      laneObj["children"].push_back({{"name", "W" + std::to_string(i)},
                                     {"position", Vec(points[i].first, 0, points[i].second)},
                                     {"components", json::array({{{"type", "TrafficWaypoint"}, {"next", json::array({next})}, {"speedLimit", 50}}})}});
    }
    lanes["children"].push_back(laneObj);
  }
  return lanes;
}

json Renderer(const std::string& mesh, json scale, const std::string& material) {
  return {{"type", "Renderer"}, {"mesh", mesh}, {"meshScale", std::move(scale)}, {"materials", json::array({material})}};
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
    return json{{"name", name}, {"colors", {{"_Color", hex}, {"_EmissionColor", hex}}}, {"keywords", json::array({"_EMISSION"})}};
  };
  return json::array({glow("MapSpeedCamera", "#FF3B30"), glow("MapMysteryBox", "#FFD60A"), glow("MapEvent", "#BF5AF2"),
                      {{"name", "MysteryBoxGold"}, {"colors", {{"_Color", "#E8B923"}, {"_EmissionColor", "#3A2C00"}}},
                       {"floats", {{"_Glossiness", 0.8f}}}, {"keywords", json::array({"_EMISSION"})}},
                      {{"name", "MysteryBoxMoney"}, {"colors", {{"_Color", "#3DBE5A"}, {"_EmissionColor", "#08300F"}}},
                       {"floats", {{"_Glossiness", 0.8f}}}, {"keywords", json::array({"_EMISSION"})}},
                      {{"name", "SpeedCameraPost"}, {"colors", {{"_Color", "#6A7078"}}}, {"floats", {{"_Glossiness", 0.4f}}}},
                      {{"name", "SpeedCameraHead"}, {"colors", {{"_Color", "#F2F2F2"}}}, {"floats", {{"_Glossiness", 0.5f}}}},
                      {{"name", "RingRoadAsphalt"}, {"colors", {{"_Color", "#FFFFFF"}}}, {"textures", {{"_MainTex", "asphalt"}}},
                       {"floats", {{"_WorldTile", 6}, {"_Glossiness", 0.15f}}}},
                      {{"name", "RingRoadLine"}, {"colors", {{"_Color", "#E8E8E0"}}}},
                      glow("StreetLampOn", "#FFE6B0"),
                      {{"name", "StreetLampOff"}, {"colors", {{"_Color", "#D8D8D0"}}}, {"floats", {{"_Glossiness", 0.5f}}}}});
}

// The ring road the lanes run on, as four asphalt strips with a dashed middle line, and
// street lamps along its outer edge; at night each lamp lights the road around it.
json RingRoad(const City& c) {
  const float width = 10, half = c.ring, length = 2 * half + width;
  json road = {{"name", "RingRoad"}, {"children", json::array()}};
  const float sides[4][2] = {{0, -half}, {half, 0}, {0, half}, {-half, 0}};
  for (int i = 0; i < 4; ++i) {
    bool alongX = i % 2 == 0;
    json scale = alongX ? Vec(length, 0.04f, width) : Vec(width, 0.04f, length);
    road["children"].push_back({{"name", "Side" + std::to_string(i)},
                                {"position", Vec(sides[i][0], 0.0f, sides[i][1])},
                                {"components", json::array({Renderer("box", scale, "RingRoadAsphalt")})}});
    road["children"].push_back({{"name", "Line" + std::to_string(i)},
                                {"position", Vec(sides[i][0], 0.025f, sides[i][1])},
                                {"rotation", Vec(0, alongX ? 90.f : 0.f, 0)},
                                {"components", json::array({Renderer("box", Vec(0.25f, 0.01f, length - width), "RingRoadLine")})}});
  }
  const bool night = std::string(c.name) == "night";
  const float spacing = 30, out = half + width / 2 + 1.5f;
  int n = 0;
  for (int side = 0; side < 4; ++side)
    for (float t = -half; t < half; t += spacing, ++n) {
      float x = side == 0 ? t : side == 1 ? out : side == 2 ? -t : -out;
      float z = side == 0 ? -out : side == 1 ? t : side == 2 ? out : -t;
      // The head leans over the road, towards the ring's middle line.
      float dx = side == 1 ? -1.2f : side == 3 ? 1.2f : 0, dz = side == 0 ? 1.2f : side == 2 ? -1.2f : 0;
      json head = {{"name", "Head"},
                   {"position", Vec(dx, 6.2f, dz)},
                   {"components", json::array({Renderer("box", Vec(0.7f, 0.18f, 0.7f), night ? "StreetLampOn" : "StreetLampOff")})}};
      if (night)
        head["components"].push_back({{"type", "Light"}, {"color", "#FFD9A0"}, {"intensity", 2.2f}, {"range", 16}});
      road["children"].push_back({{"name", "Lamp" + std::to_string(n)},
                                  {"position", Vec(x, 0, z)},
                                  {"components", json::array({Renderer("cylinder", Vec(0.14f, 3.1f, 0.14f), "SpeedCameraPost")})},
                                  {"children", json::array({head})}});
    }
  return road;
}

json SpeedCameras(const City& c) {
  json root = {{"name", "SpeedCameras"}, {"children", json::array()}};
  for (int i = 0; i < c.speedCameras; ++i) {
    float x = -60.f + 40.f * static_cast<float>(i);
    root["children"].push_back(
        {{"name", "SpeedCamera" + std::to_string(i)},
         {"tag", "SpeedCamera"},
         {"position", Vec(x, 1.5f, 40)},
         {"components", json::array({TriggerBox(10, 3, 1),
                                     {{"type", "SpeedCheckInfo"},
                                      {"targetSpeed", 60 + 20 * (i % 3)},
                                      {"speedCheckNo", std::string(c.name) + "SpeedCheck" + std::to_string(i)},
                                      {"speedCheckChildNo", i}}})},
         {"children", json::array({{{"name", "Passed"}, {"active", false}, {"position", Vec(0, 2.5f, 0)}},
                                   {{"name", "Post"}, {"position", Vec(5.6f, 0.5f, 0)},
                                    {"components", json::array({Renderer("cylinder", Vec(0.16f, 2, 0.16f), "SpeedCameraPost")})}},
                                   {{"name", "Head"}, {"position", Vec(5.6f, 2.6f, 0)},
                                    {"components", json::array({Renderer("box", Vec(0.45f, 0.35f, 0.7f), "SpeedCameraHead")})}},
                                   MapMarker("MapSpeedCamera", 9)})}});
  }
  return root;
}

json MysteryBoxes(const City& c) {
  json root = {{"name", "MysteryBoxes"}, {"children", json::array()}};
  for (int i = 0; i < c.boxes; ++i) {
    bool gold = i % 2 == 1;
    root["children"].push_back(
        {{"name", "MysteryBox" + std::to_string(i)},
         {"tag", "MysteryBox"},
         {"position", Vec(-50.f + 20.f * static_cast<float>(i), 1, -40)},
         {"components", json::array({TriggerBox(2, 2, 2),
                                     {{"type", "MysteryBoxInfo"}, {"rewardamount", gold ? 5 + 5 * i : 500 + 250 * i},
                                      {"gold", gold}, {"money", !gold}},
                                     {{"type", "MysteryBoxRotate"}, {"speed", 60}},
                                     Renderer("box", Vec(1.2f, 1.2f, 1.2f), gold ? "MysteryBoxGold" : "MysteryBoxMoney")})},
         {"children", json::array({MapMarker("MapMysteryBox", 8)})}});
  }
  return root;
}

json SpawnPoints() {
  json root = {{"name", "SpawnPoints"}, {"active", false}, {"children", json::array()}};
  json picker = {{"type", "FreeDriveSpawnPoint"}, {"spawnPoints", json::array()}};
  const float places[][3] = {{0, 0, 0}, {20, 0, -20}, {-20, 0, 20}, {0, 0, -60}};
  for (int i = 0; i < 4; ++i) {
    std::string name = "Spawn" + std::to_string(i);
    picker["spawnPoints"].push_back("/SpawnPoints/" + name);
    root["children"].push_back(
        {{"name", name},
         {"active", false},
         {"components", json::array({{{"type", "SpawnPoint"},
                                      {"spawnPoint", "/SpawnPoints/" + name + "/Marker"},
                                      {"cars", "/Cars"}}})},
         {"children", json::array({{{"name", "Marker"}, {"position", Vec(places[i][0], 0.05f, places[i][2])}}})}});
  }
  root["components"] = json::array({picker});
  return root;
}

// A slot: the "Inside" volume and its four boundary triggers.
json Slot(const std::string& name, float x, float z, bool active) {
  auto boundary = [&](int n, float dx, float dz, float sx, float sz) {
    return json{{"name", "Outside" + std::to_string(n)}, {"position", Vec(dx, 0.8f, dz)},
                {"components", json::array({TriggerBox(sx, 2, sz)})}};
  };
  return {{"name", name},
          {"active", active},
          {"position", Vec(x, 0, z)},
          {"children", json::array({{{"name", "Inside"}, {"tag", "Inside"}, {"position", Vec(0, 0.8f, 0)},
                                     {"components", json::array({TriggerBox(3.4f, 2, 7.5f)})}},
                                    boundary(1, 0, 5, 4, 0.2f), boundary(2, 0, -5, 4, 0.2f),
                                    boundary(3, 2.2f, 0, 0.2f, 10), boundary(4, -2.2f, 0, 0.2f, 10)})}};
}

json Courses(const City& c, const std::string& root, float baseX) {
  json parent = {{"name", root}, {"active", false}, {"children", json::array()}};
  for (int i = 0; i < c.eventCourses; ++i) {
    std::string course = "Course" + std::to_string(i);
    int slots = 1 + i % 3;
    json info = {{"type", "EventInfo"}, {"Time", 60 + 15 * slots}, {"levelNo", i + 1}, {"parkingArea", json::array()}};
    json obj = {{"name", course}, {"active", false}, {"children", json::array()}};
    for (int k = 0; k < slots; ++k) {
      std::string slot = "Slot" + std::to_string(k);
      obj["children"].push_back(Slot(slot, baseX + 8.f * static_cast<float>(k), 70, k == 0));
      info["parkingArea"].push_back("/" + root + "/" + course + "/" + slot);
    }
    obj["components"] = json::array({info});
    parent["children"].push_back(obj);
  }
  return parent;
}

json EventZones() {
  auto zone = [](const char* name, const char* tag, float x) {
    return json{{"name", name}, {"tag", tag}, {"position", Vec(x, 1.5f, 60)},
                {"components", json::array({TriggerBox(12, 3, 12)})},
                {"children", json::array({MapMarker("MapEvent", 14)})}};
  };
  return {{"name", "Events"},
          {"children", json::array({zone("ParkingEventZone", "ParkingEvent", -30), zone("ParkourEventZone", "ParkourEvent", 30)})}};
}

json CityContent(const City& c) {
  json doc = {{"materials", PlaceMaterials()},
              {"objects", json::array({RingRoad(c), Lanes(c), SpeedCameras(c), MysteryBoxes(c), SpawnPoints(), EventZones(),
                                       Courses(c, "ParkingEventCourses", -40), Courses(c, "ParkourEventCourses", 20)})}};
  return doc;
}

std::filesystem::path FileOf(const ContentContext& ctx, const City& c) {
  return ctx.contentDir / "generated" / "challenges" / (std::string(c.name) + ".json");
}

std::string Generate(const ContentContext& ctx) {
  for (const City& c : kCities)
    if (auto err = WriteIfChanged(FileOf(ctx, c), CityContent(c).dump(1) + "\n"); !err.empty()) return err;
  return "";
}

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
    std::set<std::string> cameraKeys;
    for (auto& root : doc["objects"]) {
      if (root["name"] != "SpeedCameras") continue;
      int index = 0;
      for (auto& cam : root["children"]) {
        for (auto& comp : cam["components"]) {
          if (comp["type"] != "SpeedCheckInfo") continue;
          std::string key = comp["speedCheckNo"];
          if (!cameraKeys.insert(key).second)
            problems.push_back(file.string() + ": /SpeedCameras/" + cam["name"].get<std::string>() + ": SpeedCheckInfo.speedCheckNo: \"" + key + "\" used twice");
          if (comp["speedCheckChildNo"] != index)
            problems.push_back(file.string() + ": /SpeedCameras/" + cam["name"].get<std::string>() + ": SpeedCheckInfo.speedCheckChildNo: not its position");
        }
        ++index;
      }
    }
  }
  return problems;
}

const bool registered = ContentGenerators::Add({"challenges", Generate, Check});

}  // namespace
}  // namespace trelvona
