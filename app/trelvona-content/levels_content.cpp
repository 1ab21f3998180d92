// Level content: the level sets of both cities, the city's mode setup and level-end
// panels, and the menu's level select, missions and progress panels. Every level is made
// from a short seeded description whose difficulty rises along its family.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "app/trelvona-content/city_content.h"
#include "app/trelvona-content/content_generator.h"
#include "game/core/game_mode_controller.h"
#include "game/core/scene_loader.h"
#include "game/levels/checkpoint_level_controller.h"
#include "game/levels/checkpoint_level_infos.h"
#include "game/levels/drift_level_controller.h"
#include "game/levels/drift_level_infos.h"
#include "game/levels/level.h"
#include "game/levels/level_controller.h"
#include "game/levels/level_manager.h"
#include "game/levels/parking_info.h"
#include "game/levels/parking_levels_sort.h"
#include "game/levels/parkour_info.h"
#include "game/levels/parkour_level_controller.h"
#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"

namespace trelvona {

using json = nlohmann::ordered_json;

struct LevelCity {
  const char* name;  // "day", "night": the scene folder and the file prefix
  int buildIndex;
  std::vector<std::pair<const char*, int>> counts;  // parking, parkour, checkpoint, drift
};
const std::vector<LevelCity>& LevelCities();
json CityPanels();
json MenuLevels();
std::vector<std::string> CheckLevels(const ContentContext& ctx);

namespace {

float Round2(float v) { return std::round(v * 100.f) / 100.f; }
json Vec(float x, float y, float z) { return json::array({Round2(x), Round2(y), Round2(z)}); }

json Box(const std::string& name, json position, json size, const std::string& material, const std::string& tag = "",
         bool trigger = false, float yaw = 0) {
  json o = {{"name", name}};
  if (!tag.empty()) o["tag"] = tag;
  o["position"] = std::move(position);
  if (yaw != 0) o["rotation"] = Vec(0, yaw, 0);
  json collider = {{"type", "BoxCollider"}, {"size", size}};
  if (trigger) collider["isTrigger"] = true;
  o["components"] = json::array({collider});
  if (!material.empty())
    o["components"].push_back({{"type", "Renderer"}, {"mesh", "box"}, {"meshScale", size}, {"materials", {material}}});
  return o;
}

// Where a driver lines up before entering a slot: this far out from the slot's end that
// faces the level's start (the cars start at the city's origin), on the slot's axis, so
// the last metres into the slot are driven straight.
constexpr float kApproachDistance = 5;

// The approach point's place on the slot's axis, in the slot's own frame.
float ApproachZ(float x, float z, float yaw, float length) {
  float radians = yaw * 3.14159265f / 180.f;
  bool startAhead = std::sin(radians) * -x + std::cos(radians) * -z > 0;
  return (startAhead ? 1.f : -1.f) * (length / 2 + kApproachDistance);
}

// The straight run into a slot that must stay free of obstacles, in the slot's own frame:
// the slot itself and its approach point with a car length of run-up behind it, a metre
// wider than the slot on either side so the car can swing in.
struct EntryLane {
  static constexpr float kRunUp = 4.5f;
  static constexpr float kSideRoom = 1;
  float halfWidth, nearZ, farZ;  // nearZ < farZ

  static EntryLane Of(float width, float length, float approachZ) {
    float side = approachZ < 0 ? -1.f : 1.f;
    float outer = approachZ + side * kRunUp;
    float inner = -side * length / 2;
    return {width / 2 + kSideRoom, std::min(outer, inner), std::max(outer, inner)};
  }
};

// A parking slot: the marker, its "Inside" volume, the four boundary triggers and the
// approach point in front of it.
json Slot(const std::string& name, float x, float z, float yaw, float width, float length, bool active) {
  json slot = {{"name", name}};
  if (!active) slot["active"] = false;
  slot["position"] = Vec(x, 0.01f, z);
  slot["rotation"] = Vec(0, yaw, 0);
  slot["components"] = json::array({{{"type", "Renderer"},
                                     {"mesh", "box"},
                                     {"meshScale", Vec(width, 0.02f, length)},
                                     {"materials", {"ParkingArea"}}}});
  const float edge = 0.2f;
  slot["children"] = json::array({
      Box("Inside", Vec(0, 0.5f, 0), Vec(width - 0.5f, 1, length - 0.6f), "", "Inside", true),
      Box("Outside1", Vec(0, 0.5f, length / 2), Vec(width, 1, edge), "", "", true),
      Box("Outside2", Vec(0, 0.5f, -length / 2), Vec(width, 1, edge), "", "", true),
      Box("Outside3", Vec(-width / 2, 0.5f, 0), Vec(edge, 1, length), "", "", true),
      Box("Outside4", Vec(width / 2, 0.5f, 0), Vec(edge, 1, length), "", "", true),
  });
  slot["children"].push_back({{"name", "Approach"}, {"position", Vec(0, 0, ApproachZ(x, z, yaw, length))}});
  return slot;
}

json Obstacle(const std::string& name, float x, float z, float yaw, json size) {
  float height = size[1].get<float>();
  return Box(name, Vec(x, height / 2, z), std::move(size), "Obstacle", "collider", false, yaw);
}

struct Family {
  const char* city;  // "day" or "night"
  const char* name;  // "Parking", ...
  const char* root;  // mode root in the city
  const char* container;
  int count;
};

std::string LevelPath(const Family& f, const std::string& levelName) {
  return std::string("/") + f.root + "/" + f.container + "/" + levelName;
}

// A level stands in its district: its object carries the district's frame (the level's
// content is laid out around the origin, the player starting there facing +z), and its
// last child is the start place, where the car is put when the level is switched on.
json StartPlace(const std::string& levelPath, Vector2 local, float yaw) {
  return {
      {"name", "Start"},
      {"position", Vec(local.x, 0.1f, local.y)},
      {"rotation", Vec(0, yaw, 0)},
      {"components", json::array({{{"type", "SpawnPoint"}, {"spawnPoint", levelPath + "/Start"}, {"cars", "/Cars"}}})}};
}

void PlaceLevel(json& level, const Frame& frame, const std::string& levelPath) {
  level["position"] = Vec(frame.origin.x, 0, frame.origin.y);
  if (frame.yaw != 0) level["rotation"] = Vec(0, frame.yaw, 0);
  level["children"].push_back(StartPlace(levelPath, {0, 0}, 0));
}

float YawOf(Vector2 d) { return std::atan2(d.x, d.y) * 180.f / 3.14159265f; }

// ---- parking: slots parked in order, parked cars and cones around them.

// A parked car beside slot `slot`, and the points of it that must keep off other slots.
struct ParkedCar {
  int slot;
  float x, z, yaw;
  std::vector<std::pair<float, float>> Outline() const {
    float a = yaw * 3.14159265f / 180.f;
    std::vector<std::pair<float, float>> out{{x, z}};
    for (float sx : {-0.9f, 0.9f})
      for (float sz : {-2.15f, 2.15f})
        out.push_back({x + sx * std::cos(a) + sz * std::sin(a), z - sx * std::sin(a) + sz * std::cos(a)});
    return out;
  }
};

// A slot as placed, with the ground a cone must keep off: the entry lane, run on past the
// slot's far end by a car's length.
struct SlotPlace {
  float x, z, yaw;
  EntryLane lane;
  bool Blocks(float px, float pz) const {
    constexpr float kMargin = 0.6f, kPastEnd = 4.5f;
    float a = yaw * 3.14159265f / 180.f;
    float dx = px - x, dz = pz - z;
    // Into the slot's frame: +x is (cos, -sin), +z is (sin, cos).
    float lx = dx * std::cos(a) - dz * std::sin(a), lz = dx * std::sin(a) + dz * std::cos(a);
    float nearZ = lane.nearZ - kMargin, farZ = lane.farZ + kMargin;
    if (lane.nearZ < 0 && lane.farZ > 0) {
      // The lane reaches over the whole slot; its far end is the side away from the approach.
      bool approachAhead = std::fabs(lane.farZ) > std::fabs(lane.nearZ);
      if (approachAhead)
        nearZ -= kPastEnd;
      else
        farZ += kPastEnd;
    }
    return std::fabs(lx) < lane.halfWidth + kMargin && lz > nearZ && lz < farZ;
  }
};
struct ParkingLevel {
  int difficulty;
  json body;  // the level object without its name and record
  int slots;
};

ParkingLevel MakeParking(Dice& dice, int index, int count) {
  ParkingLevel level;
  int base = index * ParkingInfo::kDifficultyCount / count;
  level.difficulty = std::clamp(base + dice.Pick(-1, 1), 0, ParkingInfo::kDifficultyCount - 1);
  int d = level.difficulty;
  level.slots = d < 3 ? 1 : d < 6 ? 2 : 3;
  float width = 3.2f - 0.1f * static_cast<float>(d);
  float length = 5.8f - 0.08f * static_cast<float>(d);
  json children = json::array();
  float z = 10 + 3 * static_cast<float>(d);
  float x = 0;
  std::vector<SlotPlace> placed;
  std::vector<ParkedCar> parked;
  for (int s = 0; s < level.slots; ++s) {
    x = dice.Between(-8, 8);
    float yaw = static_cast<float>(dice.Pick(0, 3) * 90) + (d >= 5 ? dice.Between(-20, 20) : 0);
    children.push_back(Slot("Slot" + std::to_string(s + 1), x, z, yaw, width, length, s == 0));
    placed.push_back({x, z, yaw, EntryLane::Of(width, length, ApproachZ(x, z, yaw, length))});
    // Parked cars either side of the slot, closer as the level gets harder. "Either side"
    // is across the slot, so they turn with it and never stand in its entry.
    float gap = width / 2 + 1.4f - 0.05f * static_cast<float>(d);
    float across = yaw * 3.14159265f / 180.f;
    float gx = gap * std::cos(across), gz = -gap * std::sin(across);
    parked.push_back({s, x - gx, z - gz, yaw});
    parked.push_back({s, x + gx, z + gz, yaw});
    z += 14 + dice.Between(0, 6);
  }
  // A parked car standing on the way into another of the level's slots is left out.
  for (size_t k = 0; k < parked.size(); ++k) {
    const ParkedCar& car = parked[k];
    bool inTheWay = false;
    for (size_t other = 0; other < placed.size(); ++other)
      if (static_cast<int>(other) != car.slot)
        for (auto [px, pz] : car.Outline()) inTheWay |= placed[other].Blocks(px, pz);
    if (!inTheWay)
      children.push_back(Obstacle("ParkedCar" + std::to_string(k + 1), car.x, car.z, car.yaw, Vec(1.8f, 1.4f, 4.3f)));
  }
  // Cones stand about the lot, never in a bay, at its end or on the run into it: a spot
  // that falls there is drawn again, and a cone that finds no free spot stays away.
  // Redraws come from a die of the level's own, so the levels made after this one stay
  // as they were.
  int cones = 2 + d;
  Dice redraw(static_cast<uint32_t>(index) * 7919u + 17u);
  for (int c = 0; c < cones; ++c) {
    float cx = dice.Between(-6, 6), cz = dice.Between(6, z - 6);
    auto blocked = [&] {
      return std::any_of(placed.begin(), placed.end(), [&](const SlotPlace& p) { return p.Blocks(cx, cz); });
    };
    for (int attempt = 0; attempt < 8 && blocked(); ++attempt) {
      cx = redraw.Between(-6, 6);
      cz = redraw.Between(6, z - 6);
    }
    if (!blocked()) children.push_back(Obstacle("Cone" + std::to_string(c + 1), cx, cz, 0, Vec(0.4f, 0.7f, 0.4f)));
  }
  level.body = {{"active", false}, {"children", children}};
  return level;
}

// Builds the parking container in an engine and lets the authoring tool order the levels
// by difficulty and number them; returns the generated levels in that order, each with
// the name the tool gave it.
std::vector<std::pair<std::string, const ParkingLevel*>> SortedByTool(const std::vector<ParkingLevel>& levels) {
  Engine engine;
  auto container = std::make_unique<GameObject>(&engine, "ParkingLevels");
  container->SetActive(false);
  auto* sort = container->AddComponent<ParkingLevelsSort>();
  for (size_t i = 0; i < levels.size(); ++i) {
    auto level = std::make_unique<GameObject>(&engine, std::to_string(i));
    level->AddComponent<ParkingInfo>()->difficulty = static_cast<ParkingInfo::Difficulty>(levels[i].difficulty);
    container->AddChild(std::move(level));
  }
  // The generated index travels in the object, as the tool renames every level.
  std::vector<GameObject*> byGenerated;
  for (auto& child : container->children()) byGenerated.push_back(child.get());
  sort->GetLevels();
  sort->SortLevels();
  sort->FinalizeLevels();
  std::vector<std::pair<std::string, const ParkingLevel*>> out;
  for (auto& child : container->children()) {
    size_t generated =
        static_cast<size_t>(std::find(byGenerated.begin(), byGenerated.end(), child.get()) - byGenerated.begin());
    out.emplace_back(child->name(), &levels[generated]);
  }
  return out;
}

json ParkingSet(const Family& f, Dice& dice, const Frame& lot) {
  std::vector<ParkingLevel> levels;
  for (int i = 0; i < f.count; ++i) levels.push_back(MakeParking(dice, i, f.count));
  json list = json::array();
  for (auto& [name, level] : SortedByTool(levels)) {
    std::string path = LevelPath(f, name);
    json slots = json::array();
    for (int s = 0; s < level->slots; ++s) slots.push_back(path + "/Slot" + std::to_string(s + 1));
    json o = {{"name", name}};
    o.update(level->body);
    o["components"] = json::array({{{"type", "ParkingInfo"},
                                    {"parkingArea", slots},
                                    {"levelNumber", std::stoi(name)},
                                    {"difficulty", level->difficulty}}});
    PlaceLevel(o, lot, path);
    list.push_back(o);
  }
  return list;
}

// ---- parkour: ramps and walls on the way to one slot.

// A wall standing in the slot's entry lane slides sideways out of it, to the side it
// already leans to, so the course stays as drawn and the last run into the slot is free.
// Walls and the slot are unturned here, so the lane's frame is the slot's position.
void ClearEntryLane(json& children, const EntryLane& lane, float slotX, float slotZ) {
  constexpr float kClearance = 0.5f;
  for (auto& o : children) {
    if (o["name"].get<std::string>().rfind("Wall", 0) != 0) continue;
    json& size = o["components"][0]["size"];
    float halfW = size[0].get<float>() / 2, halfD = size[2].get<float>() / 2;
    float x = o["position"][0].get<float>() - slotX, z = o["position"][2].get<float>() - slotZ;
    bool acrossLane = std::abs(x) < lane.halfWidth + halfW;
    bool alongLane = z + halfD > lane.nearZ && z - halfD < lane.farZ;
    if (!acrossLane || !alongLane) continue;
    float side = x < 0 ? -1.f : 1.f;
    o["position"][0] = Round2(slotX + side * (lane.halfWidth + halfW + kClearance));
  }
}

json ParkourSet(const Family& f, Dice& dice, const Frame& park) {
  json list = json::array();
  for (int i = 0; i < f.count; ++i) {
    std::string name = std::to_string(i + 1);
    float t = static_cast<float>(i) / static_cast<float>(std::max(1, f.count - 1));
    json children = json::array();
    int steps = 2 + i / 3;
    float z = 12;
    for (int s = 0; s < steps; ++s) {
      float x = dice.Between(-4, 4);
      json ramp = Obstacle("Ramp" + std::to_string(s + 1), x, z, 0, Vec(4.5f - 1.5f * t, 0.6f, 6));
      ramp["rotation"] = Vec(-8 - 6 * t, 0, 0);
      children.push_back(ramp);
      children.push_back(Obstacle("Wall" + std::to_string(s + 1), x + dice.Between(-6, 6), z + 8, 0,
                                  Vec(dice.Between(2, 5), 1.2f, 0.5f)));
      z += 16 + 4 * t;
    }
    float slotX = dice.Between(-3, 3), width = 3.2f - 0.6f * t, length = 5.8f - 0.5f * t;
    ClearEntryLane(children, EntryLane::Of(width, length, ApproachZ(slotX, z, 0, length)), slotX, z);
    children.push_back(Slot("Slot1", slotX, z, 0, width, length, true));
    json level = {
        {"name", name},
        {"active", false},
        {"components", json::array({{{"type", "ParkourInfo"}, {"parkingArea", {LevelPath(f, name) + "/Slot1"}}}})},
        {"children", children}};
    PlaceLevel(level, park, LevelPath(f, name));
    list.push_back(level);
  }
  return list;
}

// ---- checkpoint runs: gates in order along the city's lanes, time enough for the
// distance at a speed that rises with the level.

// The next lane point of a run: mostly straight on, sometimes a turn.
int NextOnRun(const CityLayout& city, int at, Dice& dice) {
  const auto& points = city.lanePoints();
  const auto& next = points[static_cast<size_t>(at)].next;
  if (next.size() == 1) return next.front();
  if (dice.Between(0, 1) < 0.35f) return next[static_cast<size_t>(dice.Pick(0, static_cast<int>(next.size()) - 1))];
  Vector2 heading = city.Heading(at);
  int best = next.front();
  float bestDot = -2;
  for (int n : next) {
    Vector2 d = points[static_cast<size_t>(n)].p - points[static_cast<size_t>(at)].p;
    float m = d.Magnitude();
    float dot = m > 0 ? (d.x * heading.x + d.y * heading.y) / m : -1;
    if (dot > bestDot) {
      bestDot = dot;
      best = n;
    }
  }
  return best;
}

json CheckpointSet(const Family& f, Dice& dice, const CityLayout& city) {
  const auto& points = city.lanePoints();
  std::vector<int> starts;
  for (size_t p = 0; p < points.size(); ++p)
    if (points[p].spawn && points[p].next.size() == 1 && points[points[p].next.front()].spawn)
      starts.push_back(static_cast<int>(p));
  json list = json::array();
  for (int i = 0; i < f.count; ++i) {
    std::string name = std::to_string(i + 1);
    int gates = 3 + i / 2;
    json gateList = json::array();
    int start = starts[static_cast<size_t>(dice.Pick(0, static_cast<int>(starts.size()) - 1))];
    int at = start;
    float distance = 0, sinceGate = 0, spacing = dice.Between(30, 45);
    for (int step = 0; static_cast<int>(gateList.size()) < gates && step < 5000; ++step) {
      if (points[static_cast<size_t>(at)].next.empty()) break;
      int next = NextOnRun(city, at, dice);
      float d = (points[static_cast<size_t>(next)].p - points[static_cast<size_t>(at)].p).Magnitude();
      distance += d;
      sinceGate += d;
      at = next;
      const LanePoint& p = points[static_cast<size_t>(at)];
      if (sinceGate < spacing || !p.spawn || p.next.size() != 1) continue;
      int g = static_cast<int>(gateList.size());
      // Across the whole road, from kerb to kerb.
      float halfWidth = 0;
      Vector2 centre = city.RoadCentre(at, halfWidth);
      json gate = Box("Gate" + std::to_string(g + 1), Vec(centre.x, 2, centre.y), Vec(2 * halfWidth - 0.4f, 4, 1),
                      "Checkpoint", "Checkpoint", true, YawOf(city.Heading(at)));
      if (g > 0) gate["active"] = false;
      gateList.push_back(gate);
      sinceGate = 0;
      spacing = dice.Between(30, 45);
    }
    float kmh = 30 + 1.5f * static_cast<float>(i);
    float levelTime = std::round(distance / (kmh / 3.6f) + 10);
    std::string path = LevelPath(f, name);
    list.push_back({{"name", name},
                    {"active", false},
                    {"components", json::array({{{"type", "CheckpointLevelInfos"}, {"levelTime", levelTime}}})},
                    {"children", json::array({{{"name", "Checkpoints"}, {"tag", "Checkpoints"}, {"children", gateList}},
                                              StartPlace(path, points[static_cast<size_t>(start)].p,
                                                         YawOf(city.Heading(start)))})}});
  }
  return list;
}

// ---- drift: a target score in a time limit, then the finish. The finish is the level's
// first child, which the drift rule hides when the time runs out.
json DriftSet(const Family& f, Dice& dice, const Frame& yard) {
  json list = json::array();
  for (int i = 0; i < f.count; ++i) {
    std::string name = std::to_string(i + 1);
    json children = json::array();
    json finish = Box("FinishPoint", Vec(dice.Between(-30, 30), 2, 60 + 4 * static_cast<float>(i)), Vec(10, 4, 2),
                      "Finish", "finishPoint", true);
    // Two tall posts in the finish colour mark the gate from across the square; they
    // are only drawn, so the car drives between and through them.
    finish["children"] = json::array();
    for (float side : {-1.f, 1.f})
      finish["children"].push_back({{"name", side < 0 ? "LeftPost" : "RightPost"},
                                    {"position", Vec(side * 5.2f, 1, 0)},
                                    {"components", json::array({{{"type", "Renderer"},
                                                                 {"mesh", "box"},
                                                                 {"meshScale", Vec(0.5f, 6, 0.5f)},
                                                                 {"materials", {"FinishPost"}}}})}});
    children.push_back(finish);
    int cones = 4 + i / 2;
    for (int c = 0; c < cones; ++c)
      children.push_back(Obstacle("Cone" + std::to_string(c + 1), dice.Between(-25, 25), dice.Between(10, 55), 0,
                                  Vec(0.4f, 0.7f, 0.4f)));
    json level = {{"name", name},
                  {"active", false},
                  {"components", json::array({{{"type", "DriftLevelInfos"},
                                               {"finishPoint", LevelPath(f, name) + "/FinishPoint"},
                                               {"levelTime", 60 + 5 * i},
                                               {"levelScore", 500 + 250 * i}}})},
                  {"children", children}};
    PlaceLevel(level, yard, LevelPath(f, name));
    list.push_back(level);
  }
  return list;
}

json Materials(bool night) {
  return json::array({
      {{"name", "ParkingArea"}, {"colors", {{"_Color", "#B04D00"}}}},
      {{"name", "Obstacle"}, {"colors", {{"_Color", night ? "#3A3F58" : "#D8D8D0"}}}},
      {{"name", "Checkpoint"}, {"colors", {{"_Color", "#20C0F080"}}}},
      {{"name", "Finish"}, {"colors", {{"_Color", "#40E06080"}}}},
      {{"name", "FinishPost"}, {"colors", {{"_Color", "#40E060FF"}}}},
  });
}

}  // namespace

const std::vector<LevelCity>& LevelCities() {
  static const std::vector<LevelCity> cities = {
      {"day", 1, {{"Parking", 100}, {"Parkour", 30}, {"Checkpoint", 20}, {"Drift", 20}}},
      {"night", 2, {{"ParkingNight", 50}, {"ParkourNight", 20}, {"CheckpointNight", 15}, {"DriftNight", 15}}},
  };
  return cities;
}

namespace {

json ModeRoot(const std::string& name, const std::string& container, json levels) {
  return {{"name", name}, {"active", false}, {"children", json::array({{{"name", container}, {"children", levels}}})}};
}

json Refs(const Family& f) {
  json out = json::array();
  for (int i = 1; i <= f.count; ++i) out.push_back(LevelPath(f, std::to_string(i)));
  return out;
}

json CityLevels(const LevelCity& city, unsigned seed, const CityLayout& place) {
  bool night = city.buildIndex == 2;
  auto counts = city.counts;
  Family parking{city.name, counts[0].first, "Parking", "ParkingLevels", counts[0].second};
  Family parkour{city.name, counts[1].first, "Parkour", "ParkourLevels", counts[1].second};
  Family checkpoint{city.name, counts[2].first, "Checkpoint", "CheckpointLevels", counts[2].second};
  Family drift{city.name, counts[3].first, "Drift", "DriftLevels", counts[3].second};
  Dice dice(seed * 31 + static_cast<unsigned>(city.buildIndex));
  json controller = {{"name", "GameModeController"},
                     {"position", Vec(0, 0.5f, 0)},
                     {"components", json::array({{{"type", "GameModeController"},
                                                  {"CheckpointLevels", Refs(checkpoint)},
                                                  {"ParkourLevels", Refs(parkour)},
                                                  {"DriftLevels", Refs(drift)},
                                                  {"ParkingLevels", Refs(parking)},
                                                  {"FreeDrive", "/FreeDrive"},
                                                  {"Parking", "/Parking"},
                                                  {"Parkour", "/Parkour"},
                                                  {"Drift", "/Drift"},
                                                  {"Checkpoint", "/Checkpoint"},
                                                  {"DriftCanvas", "/DriftCanvas"},
                                                  {"CrashCount", "/LevelHud/CrashCount"},
                                                  {"parkingSensorCanvas", "/LevelHud/ParkingSensorCanvas"},
                                                  {"cars", "/Cars"},
                                                  {"testDrivePanel", "/TestDrive/TestDrivePanel"},
                                                  {"testDriveTime", "/TestDrive/TestDriveTime"},
                                                  // The other subsystems' objects of the city, by their owners' paths.
                                                  {"resetButton", "/DrivingControls/ResetButton"},
                                                  {"drivingControlsCanvas", "/DrivingControls"},
                                                  {"spawnPoints", "/SpawnPoints"},
                                                  {"trafficSystem", "/TrafficSystem"},
                                                  {"trafficController", "/TrafficController"},
                                                  {"chatCanvas", "/ChatSystem/ChatCanvas"},
                                                  {"chatSystem", "/ChatSystem"},
                                                  {"multiplayerController", "/MultiplayerHUD"}}})}};
  json objects = json::array({controller, {{"name", "FreeDrive"}, {"active", false}}});
  objects.push_back(ModeRoot("Parking", "ParkingLevels", ParkingSet(parking, dice, place.ParkingFrame())));
  objects.push_back(ModeRoot("Parkour", "ParkourLevels", ParkourSet(parkour, dice, place.StuntFrame())));
  // The drift rule lives on the drift root, so it only starts in a drift level. A won
  // drift level opens the shared level-completed menu, which pays its reward like every
  // other family's; the result canvas keeps the banked score.
  json driftRoot = ModeRoot("Drift", "DriftLevels", DriftSet(drift, dice, place.DriftFrame()));
  driftRoot["components"] = json::array({{{"type", "DriftSystem"},
                                          {"coefficientText", "/DriftCanvas/BgImages/Coefficient"},
                                          {"totalDriftScoreText", "/DriftModeCanvas/TotalScore"},
                                          {"totalDriftScoreInGameText", "/DriftCanvas/InGame/Score"},
                                          {"goalText", "/DriftCanvas/InGame/Goal"},
                                          {"currentDriftScoreText", "/DriftCanvas/BgImages/CurrentScore"},
                                          {"startTimeText", "/DriftCanvas/InGame/StartTime"},
                                          {"timeleftText", "/DriftCanvas/InGame/TimeLeft"},
                                          {"levelSuccesful", "/LevelEnd/LevelCompleted"},
                                          {"levelFailed", "/LevelEnd/LevelFailed"},
                                          {"inGame", "/DriftCanvas/InGame"},
                                          {"bgImages", "/DriftCanvas/BgImages"},
                                          {"driftLevels", "/Drift/DriftLevels"},
                                          {"cars", "/Cars"}}});
  objects.push_back(driftRoot);
  objects.push_back(ModeRoot("Checkpoint", "CheckpointLevels", CheckpointSet(checkpoint, dice, place)));
  return {{"materials", Materials(night)}, {"objects", objects}};
}

}  // namespace

namespace {

// ---- widgets
json Rect(float x, float y, float w, float h) {
  return {{"type", "RectTransform"}, {"anchoredPosition", json::array({x, y})}, {"sizeDelta", json::array({w, h})}};
}

// A HUD widget placed from the canvas's middle, anchored instead to the corner (or the
// side's middle) it lies towards, at the same place on a 1920 × 1080 canvas: on a screen
// wider than that it keeps to its corner while the middle stays the middle.
json InCorner(json widget) {
  json& rect = widget["components"][0];
  float x = rect["anchoredPosition"][0], y = rect["anchoredPosition"][1];
  float ax = x < 0 ? 0.f : x > 0 ? 1.f : 0.5f, ay = y < 0 ? 0.f : y > 0 ? 1.f : 0.5f;
  rect["anchorMin"] = json::array({ax, ay});
  rect["anchorMax"] = json::array({ax, ay});
  rect["anchoredPosition"] = json::array({x - (ax - 0.5f) * 1920, y - (ay - 0.5f) * 1080});
  return widget;
}

json Label(const std::string& name, const std::string& text, float x, float y, float w, float h, int fontSize = 40,
           bool active = true) {
  json o = {{"name", name}};
  if (!active) o["active"] = false;
  o["components"] = json::array({Rect(x, y, w, h), {{"type", "Text"}, {"text", text}, {"fontSize", fontSize}}});
  return o;
}

// The test-drive panel's figures, each with its name left of it and, where the figure
// comes bare, its unit right of it.
json TestDriveFigures() {
  auto aligned = [](json label, const char* alignment) {
    label["components"][1]["alignment"] = alignment;
    return label;
  };
  json figures = json::array();
  struct Row {
    const char* name;
    const char* title;
    const char* unit;
    float x, y;
  };
  for (const Row& r : {Row{"MaxSpeed", "TOP SPEED", "KM/H", -300, 150}, Row{"Torque", "TORQUE", "NM", -300, 70},
                       Row{"Brakes", "BRAKES", "NM", -300, -10}, Row{"Mass", "MASS", "", 350, 150},
                       Row{"Drive", "DRIVE", "", 350, 70}}) {
    figures.push_back(
        aligned(Label(std::string(r.name) + "Title", r.title, r.x - 160, r.y, 260, 70, 32), "MiddleRight"));
    figures.push_back(Label(r.name, "", r.x + 60, r.y, 180, 70, 40));
    if (*r.unit)
      figures.push_back(
          aligned(Label(std::string(r.name) + "Unit", r.unit, r.x + 220, r.y, 130, 70, 32), "MiddleLeft"));
  }
  return figures;
}

json Call(const std::string& target, const std::string& component, const std::string& method,
          json args = json::array()) {
  json c = {{"target", target}, {"component", component}, {"method", method}};
  if (!args.empty()) c["args"] = std::move(args);
  return c;
}

json ButtonObject(const std::string& name, const std::string& caption, float x, float y, json calls, float w = 360,
                  float h = 110, const std::string& color = "#F2A900") {
  return {{"name", name},
          {"components", json::array({Rect(x, y, w, h),
                                      {{"type", "Image"}, {"color", color}},
                                      {{"type", "Button"}, {"onClick", std::move(calls)}}})},
          {"children", json::array({Label("Label", caption, 0, 0, w, h, 36)})}};
}

// A button that is its picture alone.
json PictureButton(const std::string& name, const std::string& sprite, float x, float y, json calls, float w, float h) {
  return {{"name", name},
          {"components", json::array({Rect(x, y, w, h),
                                      {{"type", "Image"}, {"sprite", sprite}},
                                      {{"type", "Button"}, {"onClick", std::move(calls)}}})}};
}

json Canvas(const std::string& name, json children, bool active = true, int order = 10) {
  json o = {{"name", name}};
  if (!active) o["active"] = false;
  o["components"] = json::array({{{"type", "Canvas"}, {"sortingOrder", order}}});
  o["children"] = std::move(children);
  return o;
}

// Dims the whole screen and takes every tap that misses the buttons on top of it, so the
// driving controls on the canvases below can be neither seen clearly nor pressed.
json Backdrop() {
  return {{"name", "Backdrop"},
          {"components", json::array({{{"type", "RectTransform"},
                                       {"anchorMin", json::array({0, 0})},
                                       {"anchorMax", json::array({1, 1})},
                                       {"sizeDelta", json::array({0, 0})}},
                                      {{"type", "Image"}, {"color", "#000000E8"}}})}};
}

// A panel over the driving screen: the panel object is the backdrop, its frame the first
// child, so the panel's buttons keep their places at the screen's centre.
json Panel(const std::string& name, json children, bool active) {
  json o = Backdrop();
  o["name"] = name;
  if (!active) o["active"] = false;
  json frame = {{"name", "Frame"},
                {"components", json::array({Rect(0, 0, 1400, 900), {{"type", "Image"}, {"color", "#101820E0"}}})}};
  children.insert(children.begin(), std::move(frame));
  o["children"] = std::move(children);
  return o;
}

// A success panel: pays on start, doubles, skips, and leaves.
json SuccessPanel(const std::string& name) {
  std::string self = "/LevelEnd/" + name;
  return Panel(
      name,
      json::array(
          {Label("CompletedText", "Completed: ", 0, 300, 900, 100, 56),
           Label("RewardText", "0", 0, 180, 600, 100, 64),
           {{"name", "MoneyIcon"},
            {"components", json::array({Rect(-170, 180, 80, 80),
                                        {{"type", "Image"}, {"sprite", "money"}, {"raycastTarget", false}}})}},
           ButtonObject("DoubleReward", "x2 REWARD", -400, 0, {Call(self, "LevelCompletedMenu", "DoubleReward")}),
           ButtonObject("NextLevel", "NEXT LEVEL", 0, 0, {Call(self, "LevelCompletedMenu", "NextLevel")}),
           ButtonObject("SkipLevel", "SKIP LEVEL", 400, 0, {Call(self, "LevelCompletedMenu", "SkipLevel")}),
           ButtonObject("Restart", "RESTART", -200, -200, {Call(self, "LevelCompletedMenu", "Restart")}),
           ButtonObject("MainMenu", "MAIN MENU", 200, -200, {Call(self, "LevelCompletedMenu", "MainMenu")})}),
      false);
}

json WithComponent(json o, json component) {
  o["components"].push_back(std::move(component));
  return o;
}

// A full-screen menu panel on its own canvas: hidden until a main-menu button fades it in,
// and left again through its BACK button.
json MenuPanel(json canvas, float backX = -750, float backY = -430) {
  std::string self = "/" + canvas["name"].get<std::string>() + "/BackButton";
  json back = ButtonObject("BackButton", "BACK", backX, backY,
                           {Call(self, "MenuButton", "OnButtonClicked"),
                            Call("/MenuCanvas/Balance", "GameObject", "SetActive", json::array({true}))},
                           420, 110);
  back["components"].push_back({{"type", "MenuButton"}, {"nextMenu", "/MenuCanvas/MainMenuPanel"}});
  canvas["children"].push_back(back);
  canvas["active"] = false;
  canvas["components"].push_back({{"type", "CanvasGroup"}});
  canvas["components"].push_back({{"type", "MenuPanel"}});
  return canvas;
}

json SuccessMenu(const std::string& name) {
  std::string self = "/LevelEnd/" + name;
  return WithComponent(SuccessPanel(name), {{"type", "LevelCompletedMenu"},
                                            {"completedLevelText", self + "/CompletedText"},
                                            {"rewardController", "/RewardController"},
                                            {"rewardText", self + "/RewardText"},
                                            {"canvas", "/LevelHud"},
                                            {"levelFailed", "/LevelEnd/LevelFailed"},
                                            {"rewardButton", self + "/DoubleReward"},
                                            {"nextLevelButton", self + "/NextLevel"},
                                            {"skipLevelButton", self + "/SkipLevel"},
                                            {"levelCompletedMenu", self}});
}

json FailureMenu() {
  std::string self = "/LevelEnd/LevelFailed";
  json reason = Label("Reason", "", 0, 130, 1100, 90, 44);
  reason["components"][1]["color"] = "#FF9080";
  json panel = Panel(
      "LevelFailed",
      json::array({Label("FailedText", "LEVEL FAILED", 0, 250, 900, 120, 64), reason,
                   ButtonObject("Restart", "RESTART", -200, 0, {Call(self, "LevelCompletedMenu", "Restart")}),
                   ButtonObject("MainMenu", "MAIN MENU", 200, 0, {Call(self, "LevelCompletedMenu", "MainMenu")})}),
      false);
  panel = WithComponent(panel, {{"type", "LevelCompletedMenu"},
                                {"rewardController", "/RewardController"},
                                {"canvas", "/LevelHud"},
                                {"levelFailed", self},
                                {"levelCompletedMenu", "/LevelEnd/LevelCompleted"}});
  return WithComponent(panel, {{"type", "LevelFailReason"}, {"reasonText", self + "/Reason"}});
}

// A drift or checkpoint result canvas: the completed level and direct reloads by name.
json ResultCanvas(const std::string& type, const std::string& labelField, const std::string& nextOp) {
  std::string self = "/" + type;
  json canvas = Canvas(type,
                       json::array({Backdrop(), Label("CompletedLevel", "COMPLETED LEVEL 1", 0, 250, 900, 120, 56),
                                    ButtonObject("NextLevel", "NEXT LEVEL", -400, 0, {Call(self, type, nextOp)}),
                                    ButtonObject("Restart", "RESTART", 0, 0, {Call(self, type, "Restart")}),
                                    ButtonObject("MainMenu", "MAIN MENU", 400, 0, {Call(self, type, "MainMenu")})}),
                       false, 20);
  return WithComponent(canvas, {{"type", type}, {labelField, self + "/CompletedLevel"}});
}

}  // namespace

json CityPanels() {
  json rewards = {{"name", "RewardController"},
                  {"components", json::array({{{"type", "RewardController"},
                                               {"parkingStartReward", 200},
                                               {"parkingIncreaseAmount", 20},
                                               {"parkourStartReward", 300},
                                               {"parkourIncreaseAmount", 30},
                                               {"driftStartReward", 400},
                                               {"driftIncreaseAmount", 40},
                                               {"checkpointStartReward", 350},
                                               {"checkpointIncreaseAmount", 35},
                                               {"EventStartReward", 500},
                                               {"EventIncreaseAmount", 50},
                                               {"speedCheckReward", 250}}})}};
  const std::string pause = "/PauseCanvas/PausePanel";
  json hud = Canvas(
      "LevelHud",
      json::array({InCorner(PictureButton(
                       "PauseButton", "hud_pause", 860, 460,
                       {Call(pause, "PauseMenu", "Pause"), Call("/PauseCanvas", "ResPause", "Pause")}, 120, 120)),
                   InCorner(Label("CrashCount", "0/3", -520, 460, 240, 100, 48, false)),
                   {{"name", "ParkingSensorCanvas"},
                    {"active", false},
                    {"components", json::array({Rect(0, -380, 600, 200)})}}}));
  json pausePanel = WithComponent(
      Panel("PausePanel",
            json::array({Label("Title", "PAUSED", 0, 300, 900, 120, 64),
                         ButtonObject("Resume", "RESUME", 0, 150,
                                      {Call(pause, "PauseMenu", "Resume"), Call("/PauseCanvas", "ResPause", "Resume")}),
                         ButtonObject("Restart", "RESTART", 0, 20, {Call(pause, "PauseMenu", "Restart")}),
                         ButtonObject("SkipLevel", "SKIP LEVEL", 0, -110, {Call(pause, "PauseMenu", "SkipLevel")}),
                         ButtonObject("MainMenu", "MAIN MENU", 0, -240, {Call(pause, "PauseMenu", "MainMenu")})}),
            false),
      {{"type", "PauseMenu"}, {"skipLevel", pause + "/SkipLevel"}, {"restart", pause + "/Restart"}});
  json pauseCanvas = WithComponent(Canvas("PauseCanvas", json::array({pausePanel}), true, 30),
                                   {{"type", "ResPause"}, {"Res", {"/LevelHud"}}});
  json levelEnd =
      Canvas("LevelEnd", json::array({SuccessMenu("LevelCompleted"), SuccessMenu("ParkourCompleted"), FailureMenu()}),
             true, 20);
  // The panel at the end of a test drive: the car's figures and the way back to the garage.
  const std::string info = "/TestDrive/TestDrivePanel/Info";
  json testDrivePanel = Panel(
      "TestDrivePanel",
      json::array(
          {Label("Title", "TEST DRIVE OVER", 0, 300, 900, 120, 56),
           WithComponent({{"name", "Info"}, {"children", TestDriveFigures()}}, {{"type", "TestDriveCarInformation"},
                                                                                {"maxSpeed", info + "/MaxSpeed"},
                                                                                {"torque", info + "/Torque"},
                                                                                {"brakes", info + "/Brakes"},
                                                                                {"massText", info + "/Mass"},
                                                                                {"driveChoiceText", info + "/Drive"},
                                                                                {"cars", "/Cars"}}),
           WithComponent(ButtonObject("MainMenu", "GARAGE", 0, -250,
                                      {Call("/TestDrive/TestDrivePanel/MainMenu", "TestDriveButton", "MainMenu")}),
                         {{"type", "TestDriveButton"}})}),
      false);
  json testDrive =
      Canvas("TestDrive", json::array({Label("TestDriveTime", "30", 0, 460, 200, 100, 64, false), testDrivePanel}));
  json driftCanvas = Canvas(
      "DriftCanvas",
      json::array({{{"name", "InGame"},
                    {"active", false},
                    {"children", json::array({InCorner(Label("StartTime", "0:00", -820, 340, 240, 80, 44)),
                                              Label("TimeLeft", "TIMELEFT: 0", 0, 460, 500, 90, 48),
                                              Label("Score", "SCORE: 0/0", 0, 370, 600, 80, 44),
                                              Label("Goal", "", 0, 300, 1200, 60, 30)})}},
                   {{"name", "BgImages"},
                    {"active", false},
                    // Below the goal line, clear of it.
                    {"components", json::array({Rect(0, 165, 420, 180), {{"type", "Image"}, {"color", "#00000080"}}})},
                    {"children", json::array({Label("Coefficient", "", 0, 40, 400, 80, 52),
                                              Label("CurrentScore", "", 0, -40, 400, 80, 48)})}}}));
  json driftResult = ResultCanvas("DriftModeCanvas", "driftCompletedLevel", "DriftNextLevel");
  driftResult["children"].push_back(Label("TotalScore", "SCORE: 0", 0, 150, 600, 90, 48));
  return {{"objects", json::array({rewards, hud, pauseCanvas, levelEnd, driftCanvas, driftResult,
                                   ResultCanvas("CheckpointModeCanvas", "levelCompletedLevel", "CheckpointNextLevel"),
                                   testDrive})}};
}

namespace {

// ---- the menu: level select of the eight families, the day lists, missions, progress.
struct MenuFamily {
  const char* name;         // LevelType text
  int type;                 // LevelType value
  const char* parentField;  // LevelManager field stems
  const char* spriteStem;
  const char* refresh;
};

const MenuFamily kMenuFamilies[] = {
    {"Parking", 0, "parkingLevelsParent", "ParkingLevelSprite", "UpdateAllParkingLevels"},
    {"Drift", 1, "driftLevelsParent", "DriftLevelSprite", "UpdateAllDriftLevels"},
    {"Checkpoint", 2, "timeLevelsParent", "TimeLevelSprite", "UpdateAllTimeLevels"},
    {"Parkour", 3, "parkourLevelsParent", "ParkourLevelSprite", "UpdateAllParkourLevels"},
    {"ParkingNight", 4, "parkingNightLevelsParent", "ParkingNightLevelSprite", "UpdateAllParkingNightLevels"},
    {"DriftNight", 5, "driftNightLevelsParent", "DriftNightLevelSprite", "UpdateAllDriftNightLevels"},
    {"CheckpointNight", 6, "timeNightLevelsParent", "TimeNightLevelSprite", "UpdateAllTimeNightLevels"},
    {"ParkourNight", 7, "parkourNightLevelsParent", "ParkourNightLevelSprite", "UpdateAllParkourNightLevels"},
};

int LevelCount(const std::string& family) {
  for (auto& city : LevelCities())
    for (auto& [name, count] : city.counts)
      if (family == name) return count;
  return 0;
}

std::string Sprite(bool unlocked, const MenuFamily& f) {
  return std::string(unlocked ? "unlocked" : "locked") + f.spriteStem;
}

// A widget placed from its parent's left edge (x to its centre), centred vertically.
json RectFromLeft(float x, float y, float w, float h) {
  json r = Rect(x, y, w, h);
  r["anchorMin"] = json::array({0, 0.5});
  r["anchorMax"] = json::array({0, 0.5});
  return r;
}

constexpr float kTile = 96, kTileSpacing = 110;
// Left of a family's row its header; the row's first tile starts after it.
constexpr float kHeaderWidth = 280, kLockWidth = 70, kRowLead = 370, kRowWidth = 1860, kRowHeight = 104;

// A level tile: its sprite is the family's picture or the lock, its number below it.
json LevelTile(const std::string& name, const std::string& sprite, float x, json click, bool open,
               json extra = json::array()) {
  json components = json::array({RectFromLeft(x, 0, kTile, kTile),
                                 {{"type", "Image"}, {"sprite", sprite}},
                                 {{"type", "Button"}, {"interactable", open}, {"onClick", std::move(click)}}});
  for (auto& c : extra) components.push_back(c);
  return {{"name", name},
          {"components", components},
          {"children", json::array({Label("Label", name, 0, -30, kTile, 36, 28)})}};
}

json LevelButton(const std::string& path, int index, const MenuFamily& f) {
  bool open = index == 0;  // a fresh profile until the list is refreshed
  std::string number = std::to_string(index + 1);
  json tile = LevelTile(number, Sprite(open, f), kRowLead + kTileSpacing * static_cast<float>(index) + kTile / 2,
                        {Call(path, "Level", "OnClickLevel")}, open,
                        json::array({{{"type", "Level"}, {"levelIndex", index}, {"levelType", f.type}}}));
  tile["children"][0]["components"][1]["text"] = number;
  return tile;
}

// A night family's header is locked until a watched video opens it: its object name is
// the unlock key ("NightParkingButton", ...) and its first child the lock over it.
std::string NightUnlockKey(const std::string& family) {
  const std::string night = "Night";
  if (family.size() <= night.size() || family.compare(family.size() - night.size(), night.size(), night) != 0)
    return "";
  return "Night" + family.substr(0, family.size() - night.size()) + "Button";
}

// The header's caption is the family's name as a player reads it: "Parking Night", not
// the joined LevelType text.
std::string HeaderCaption(const std::string& family) {
  const std::string night = "Night";
  if (NightUnlockKey(family).empty()) return family;
  return family.substr(0, family.size() - night.size()) + " " + night;
}

json SectionHeader(const MenuFamily& f) {
  std::string key = NightUnlockKey(f.name);
  json header = ButtonObject(key.empty() ? "Header" : key, HeaderCaption(f.name), -kRowWidth / 2 + kHeaderWidth / 2, 0,
                             {Call("/LevelManager", "LevelManager", f.refresh)}, kHeaderWidth, kTile, "#3050A0");
  header["children"][0]["components"][1]["fontSize"] = 30;
  if (key.empty()) return header;
  // The lock sits beside the header's caption, never over it.
  json lock = {{"name", "Lock"},
               {"components", json::array({Rect(kHeaderWidth / 2 + 5 + kLockWidth / 2, 0, kLockWidth, kTile),
                                           {{"type", "Image"}, {"sprite", "watch_ad"}},
                                           {{"type", "Button"},
                                            {"onClick", json::array({Call("/MenuManager", "NightModeAds",
                                                                          "OnClickButton", json::array({key}))})}}})}};
  header["children"].insert(header["children"].begin(), lock);
  return header;
}

// One family per row, the rows one under another: each row scrolls sideways under its
// header, and shows its furthest unlocked level whenever the select opens.
json LevelSelect(json& manager) {
  json rows = json::array();
  float y = 440 - kRowHeight / 2 - 3;
  for (auto& f : kMenuFamilies) {
    std::string rowPath = std::string("/LevelSelect/Scroll/Content/") + f.name;
    int count = LevelCount(f.name);
    json buttons = json::array();
    for (int i = 0; i < count; ++i) buttons.push_back(LevelButton(rowPath + "/Buttons/" + std::to_string(i + 1), i, f));
    json tiles = {{"name", "Buttons"},
                  {"components",
                   json::array({RectFromLeft(0, 0, kRowLead + kTileSpacing * static_cast<float>(count), kRowHeight)})},
                  {"children", buttons}};
    // The content is laid out from its left edge.
    tiles["components"][0]["pivot"] = json::array({0, 0.5});
    rows.push_back(
        {{"name", f.name},
         {"components", json::array({Rect(0, y, kRowWidth, kRowHeight),
                                     {{"type", "ScrollRect"}, {"content", rowPath + "/Buttons"}, {"vertical", false}},
                                     {{"type", "LevelRow"},
                                      {"levelType", f.type},
                                      {"scroll", rowPath},
                                      {"viewWidth", kRowWidth},
                                      {"buttonSpacing", kTileSpacing},
                                      {"lead", kRowLead}}})},
         // The header after the tiles, on a strip of the menu's background, so
         // tiles scrolled left pass out of sight under it.
         {"children", json::array({tiles,
                                   {{"name", "HeaderBack"},
                                    {"components", json::array({RectFromLeft(kRowLead / 2, 0, kRowLead, kRowHeight),
                                                                {{"type", "Image"}, {"color", "#1E2A3A"}}})}},
                                   SectionHeader(f)})}});
    manager[f.parentField] = rowPath + "/Buttons";
    manager[std::string("unlocked") + f.spriteStem] = Sprite(true, f);
    manager[std::string("locked") + f.spriteStem] = Sprite(false, f);
    y -= kRowHeight + 6;
  }
  const float viewHeight = 880;
  json content = {
      {"name", "Content"}, {"components", json::array({Rect(0, 0, kRowWidth, viewHeight)})}, {"children", rows}};
  json scroll = {{"name", "Scroll"},
                 {"components", json::array({Rect(0, -50, kRowWidth, viewHeight)})},
                 {"children", json::array({content})}};
  // The rows fill the screen below its BACK button.
  return MenuPanel(Canvas("LevelSelect", json::array({scroll})), -740, 475);
}

constexpr int kPerRow = 12;

// The four day families' own lists: buttons named by level index, loading the day city.
json DayLists() {
  struct List {
    const char* family;
    const char* type;
    const char* buttonsField;
    const char* op;
  };
  const List lists[] = {{"Parking", "LevelController", "levelButtons", "LoadParkingLevel"},
                        {"Drift", "DriftLevelController", "driftLevelButtons", "LoadDriftLevel"},
                        {"Checkpoint", "CheckpointLevelController", "levelButtons", "LoadCheckpointLevel"},
                        {"Parkour", "ParkourLevelController", "parkourLevelButtons", "LoadParkourLevel"}};
  json panels = json::array();
  for (auto& l : lists) {
    std::string path = std::string("/DayLevelLists/") + l.family;
    json buttons = json::array(), refs = json::array();
    int count = LevelCount(l.family);
    for (int i = 0; i < count; ++i) {
      std::string name = std::to_string(i);
      refs.push_back(path + "/" + name);
      buttons.push_back(
          {{"name", name},
           {"components",
            json::array(
                {Rect(static_cast<float>(i % kPerRow) * 110 - 605, -static_cast<float>(i / kPerRow) * 110, 96, 96),
                 {{"type", "Image"}, {"sprite", "lockedLevel"}},
                 {{"type", "Button"}, {"onClick", {Call(path, l.type, l.op, json::array({i}))}}}})},
           {"children", json::array({Label("Label", std::to_string(i + 1), 0, -30, kTile, 36, 28)})}});
    }
    panels.push_back({{"name", l.family},
                      {"components", json::array({Rect(0, 0, 1400, 900),
                                                  {{"type", l.type},
                                                   {l.buttonsField, refs},
                                                   {"unlockedImage", "unlockedLevel"},
                                                   {"lockedImage", "lockedLevel"}}})},
                      {"children", buttons}});
  }
  return Canvas("DayLevelLists", panels, false, 12);
}

struct MissionCounter {
  const char* key;
  const char* title;
};
const MissionCounter kMissionCounters[] = {
    {"CarMission", "Buy cars"},
    {"WheelMission", "Buy rim colours"},
    {"Normal", "Buy normal paints"},
    {"Matte", "Buy matte paints"},
    {"Chrome", "Buy chrome paints"},
    {"Camouflage", "Buy camouflage paints"},
    {"Spoiler", "Buy spoilers"},
    {"SpeedCheckMission", "Pass speed checks"},
    {"MysteryBoxMission", "Collect mystery boxes"},
};
const int kMissionTargets[] = {1, 3, 5, 10};

// A currency's icon left of its balance.
json BalanceIcon(const std::string& name, const std::string& sprite, float x, float y) {
  return {{"name", name},
          {"components",
           json::array({Rect(x, y, 56, 56), {{"type", "Image"}, {"sprite", sprite}, {"raycastTarget", false}}})}};
}

json MissionEntry(const MissionCounter& c, int target, int row) {
  std::string name = std::string(c.key) + std::to_string(target);
  std::string self = "/MissionsPanel/Viewport/Missions/" + name;
  // Gold for the long targets, money for all; the amounts grow with the target.
  bool gold = target >= 5;
  int reward = gold ? target * 5 : target * 500;
  return {
      {"name", name},
      {"components", json::array({Rect(0, 380 - static_cast<float>(row) * 90, 1300, 84),
                                  {{"type", "MissionsInfo"},
                                   {"name", c.key},
                                   {"amount", target},
                                   {"collect", self + "/Collect"},
                                   {"goldIcon", self + "/GoldIcon"},
                                   {"moneyIcon", self + "/MoneyIcon"},
                                   {"goldText", self + "/GoldText"},
                                   {"moneyText", self + "/MoneyText"},
                                   {"countText", self + "/Count"},
                                   {"money", !gold},
                                   {"moneyT", "/MissionsPanel/Balance/Money"},
                                   {"goldT", "/MissionsPanel/Balance/Gold"},
                                   {"gold", gold},
                                   {"rewardAmount", reward}}})},
      {"children",
       json::array({{{"name", "Icon"},
                     {"components", json::array({Rect(-615, 0, 64, 64),
                                                 {{"type", "Image"}, {"sprite", std::string("mission_") + c.key}}})}},
                    Label("Title", std::string(c.title) + ": " + std::to_string(target), -350, 0, 460, 80, 32),
                    Label("Count", "0/" + std::to_string(target), 0, 0, 160, 80, 32),
                    {{"name", "GoldIcon"},
                     {"active", false},
                     {"components", json::array({Rect(150, 0, 60, 60), {{"type", "Image"}, {"sprite", "gold"}}})}},
                    Label("GoldText", "0", 230, 0, 100, 80, 32, false),
                    {{"name", "MoneyIcon"},
                     {"active", false},
                     {"components", json::array({Rect(150, 0, 60, 60), {{"type", "Image"}, {"sprite", "money"}}})}},
                    Label("MoneyText", "0", 230, 0, 100, 80, 32, false),
                    {{"name", "Collect"},
                     {"components", json::array({Rect(500, 0, 240, 74),
                                                 {{"type", "Image"}, {"color", "#909090"}},
                                                 {{"type", "Button"},
                                                  {"interactable", false},
                                                  {"onClick", {Call(self, "MissionsInfo", "Collect")}}}})},
                     {"children", json::array({Label("Caption0", "COLLECT", 0, 0, 240, 74, 30),
                                               Label("Caption1", "DONE", 0, 0, 240, 74, 30, false)})}}})}};
}

json MissionsPanel() {
  json entries = json::array();
  int row = 0;
  for (auto& c : kMissionCounters)
    for (int t : kMissionTargets) entries.push_back(MissionEntry(c, t, row++));
  // The list scrolls inside a view between the header and the back button, so no entry
  // runs past the bottom of the screen or under the button; the list's top edge starts on
  // the view's.
  const float viewTop = 410, viewBottom = -355, viewHeight = viewTop - viewBottom;
  const float margin = 10, height = static_cast<float>(entries.size()) * 90 + margin;
  for (auto& e : entries) {
    auto& y = e["components"][0]["anchoredPosition"][1];
    y = y.get<float>() - 380 + height / 2 - margin - 45;
  }
  json list = {{"name", "Missions"},
               {"components", json::array({Rect(0, viewHeight / 2 - height / 2, 1300, height)})},
               {"children", entries}};
  json view = {
      {"name", "Viewport"},
      {"components",
       json::array({Rect(0, (viewTop + viewBottom) / 2, 1300, viewHeight),
                    {{"type", "ScrollRect"}, {"content", "/MissionsPanel/Viewport/Missions"}, {"horizontal", false}}})},
      {"children", json::array({list})}};
  json panel = Canvas(
      "MissionsPanel",
      json::array(
          {ButtonObject("Refresh", "MISSIONS", 0, 470, {Call("/MissionsPanel", "MissionsController", "CheckMissions")},
                        400, 90, "#3050A0"),
           {{"name", "Balance"},
            {"components", json::array({{{"type", "MenuBalance"},
                                         {"moneyText", "/MissionsPanel/Balance/Money"},
                                         {"goldText", "/MissionsPanel/Balance/Gold"}}})},
            {"children",
             json::array({Label("Money", "00", -700, 470, 240, 80), Label("Gold", "00", -450, 470, 240, 80),
                          BalanceIcon("MoneyIcon", "money", -810, 470), BalanceIcon("GoldIcon", "gold", -520, 470)})}},
           view}),
      false, 14);
  return MenuPanel(
      WithComponent(panel, {{"type", "MissionsController"}, {"missionsObject", "/MissionsPanel/Viewport/Missions"}}));
}

json ProgressPanel() {
  const std::pair<const char*, const char*> labels[] = {{"parking", "PARKING"},
                                                        {"parkour", "PARKOUR"},
                                                        {"timeTrial", "CHECKPOINT"},
                                                        {"drift", "DRIFT"},
                                                        {"parkingNight", "PARKING NIGHT"},
                                                        {"parkourNight", "PARKOUR NIGHT"},
                                                        {"timeTrialNight", "CHECKPOINT NIGHT"},
                                                        {"driftNight", "DRIFT NIGHT"}};
  json children = json::array({ButtonObject(
      "Refresh", "PROGRESS", 0, 420, {Call("/ProgressPanel", "Progress", "CheckProgress")}, 400, 90, "#3050A0")});
  json progress = {{"type", "Progress"}};
  float y = 300;
  for (auto& [field, title] : labels) {
    std::string name = std::string(field);
    children.push_back(Label(name + "Title", title, -200, y, 500, 80, 36));
    children.push_back(Label(name, "%0", 200, y, 200, 80, 36));
    progress[field] = "/ProgressPanel/" + name;
    y -= 90;
  }
  return MenuPanel(WithComponent(Canvas("ProgressPanel", children, false, 14), progress));
}

}  // namespace

json MenuLevels() {
  json manager = {{"type", "LevelManager"}};
  json select = LevelSelect(manager);
  json managerObject = {{"name", "LevelManager"}, {"components", json::array({manager})}};
  return {{"objects", json::array({managerObject, select, DayLists(), MissionsPanel(), ProgressPanel()})}};
}

// Short scalar arrays and small objects on one line
namespace {
// Short scalar arrays and small objects on one line, the rest one entry per line: the
// files stay small and a changed level shows as a few changed lines.
std::string WriteCompactJson(const json& j, int indent) {
  std::string flat = j.dump();
  if (flat.size() + static_cast<size_t>(indent) <= 110 || (!j.is_object() && !j.is_array())) return flat;
  std::string pad(static_cast<size_t>(indent) + 1, ' ');
  std::string out = j.is_object() ? "{\n" : "[\n";
  bool first = true;
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      out += (first ? "" : ",\n") + pad + json(it.key()).dump() + ": " + WriteCompactJson(it.value(), indent + 1);
      first = false;
    }
  } else {
    for (auto& e : j) {
      out += (first ? "" : ",\n") + pad + WriteCompactJson(e, indent + 1);
      first = false;
    }
  }
  return out + "\n" + std::string(static_cast<size_t>(indent), ' ') + (j.is_object() ? "}" : "]");
}

}  // namespace

std::string GenerateLevels(const ContentContext& ctx) {
  auto dir = ctx.contentDir / "generated" / "levels";
  for (auto& city : LevelCities()) {
    std::string text;
    try {
      text = WriteCompactJson(CityLevels(city, ctx.seed, CityFor(ctx, city.name)), 0) + "\n";
    } catch (const std::exception& e) {
      return e.what();
    }
    auto err = WriteIfChanged(dir / (city.name + std::string("_levels.json")), text);
    if (!err.empty()) return err;
  }
  auto err = WriteIfChanged(dir / "city_panels.json", WriteCompactJson(CityPanels(), 0) + "\n");
  if (!err.empty()) return err;
  return WriteIfChanged(dir / "menu_levels.json", WriteCompactJson(MenuLevels(), 0) + "\n");
}

namespace {

// ---- the content check: what the level flows and the challenge rules rely on.
class LevelCheck {
 public:
  explicit LevelCheck(const ContentContext& ctx) : ctx_(ctx) {}

  std::vector<std::string> Run() {
    // The cities are entered from the menu, whose loader comes along; their buttons reach it.
    engine_.CreateObject("SceneLoader")->AddComponent<SceneLoader>();
    std::map<std::string, int> levelCounts;
    for (auto& city : LevelCities()) CheckCity(city, levelCounts);
    CheckMenu(levelCounts);
    return problems_;
  }

 private:
  void Problem(const std::string& file, const std::string& where, const std::string& what) {
    problems_.push_back(file + ": " + where + ": " + what);
  }

  std::optional<SceneFileResult> Load(const std::string& sceneFile) {
    auto result = LoadSceneFile(engine_, (ctx_.contentDir / "scenes" / sceneFile).string());
    if (!result.error.empty()) {
      problems_.push_back(result.error);
      return std::nullopt;
    }
    return result;
  }

  static GameObject* Root(const SceneFileResult& scene, const std::string& name) {
    for (auto& r : scene.roots)
      if (r->name() == name) return r.get();
    return nullptr;
  }

  void CheckSlot(const std::string& file, GameObject* level, const std::string& field, GameObject* slot) {
    if (!slot) return Problem(file, level->Path(), field + ": a slot reference is empty");
    GameObject* inside = slot->FindChild("Inside");
    if (!inside || inside->tag() != "Inside" || !inside->GetComponent<BoxCollider>())
      Problem(file, slot->Path(), "slot has no \"Inside\" trigger tagged Inside");
    for (int i = 1; i <= 4; ++i)
      if (!slot->FindChild("Outside" + std::to_string(i)))
        Problem(file, slot->Path(), "slot has no \"Outside" + std::to_string(i) + "\" boundary");
  }

  // Where a box stands on the ground, as its corners seen from above in `frame`'s
  // coordinates (x, z).
  static std::vector<Vector2> Footprint(const BoxCollider& box, const Transform& frame) {
    const Transform& t = box.gameObject()->transform();
    std::vector<Vector2> corners;
    for (int i = 0; i < 8; ++i) {
      Vector3 local{box.center.x + box.size.x * ((i & 1) ? 0.5f : -0.5f),
                    box.center.y + box.size.y * ((i & 2) ? 0.5f : -0.5f),
                    box.center.z + box.size.z * ((i & 4) ? 0.5f : -0.5f)};
      Vector3 p = frame.InverseTransformPoint(t.TransformPoint(local));
      corners.push_back({p.x, p.z});
    }
    return corners;
  }

  // Separating axes: the lane's two and the box's own two sides, seen from above.
  static bool OnLane(const std::vector<Vector2>& footprint, const Vector2& boxSide, const Vector2& boxFront,
                     const EntryLane& lane) {
    std::vector<Vector2> laneCorners = {{-lane.halfWidth, lane.nearZ},
                                        {lane.halfWidth, lane.nearZ},
                                        {-lane.halfWidth, lane.farZ},
                                        {lane.halfWidth, lane.farZ}};
    // A side standing upright has no footprint axis, and is skipped.
    return OutlinesOverlap(footprint, laneCorners, {Vector2{1, 0}, Vector2{0, 1}, boxSide, boxFront});
  }

  // A car lines up on the slot's approach point and drives straight in: nothing solid of
  // the level may stand on that run.
  void CheckEntryLane(const std::string& file, GameObject* level, GameObject* slot) {
    GameObject* approach = slot->FindChild("Approach");
    GameObject* end = slot->FindChild("Outside1");
    GameObject* side = slot->FindChild("Outside4");
    if (!approach) return Problem(file, slot->Path(), "slot has no \"Approach\" point");
    if (!end || !side) return;  // reported by CheckSlot
    EntryLane lane =
        EntryLane::Of(2 * std::abs(side->transform().localPosition().x),
                      2 * std::abs(end->transform().localPosition().z), approach->transform().localPosition().z);
    const Transform& frame = slot->transform();
    for (auto* box : level->GetComponentsInChildren<BoxCollider>(true)) {
      if (box->isTrigger) continue;
      const Transform& t = box->gameObject()->transform();
      Vector3 sideAxis = frame.InverseTransformDirection(t.right()),
              frontAxis = frame.InverseTransformDirection(t.forward());
      if (OnLane(Footprint(*box, frame), {sideAxis.x, sideAxis.z}, {frontAxis.x, frontAxis.z}, lane))
        Problem(file, box->gameObject()->Path(), "stands in the entry lane of " + slot->Path());
    }
  }

  template <class Info>
  void CheckSlotLevels(const std::string& file, GameObject* container, const char* type, bool clearLane = false) {
    for (auto& level : container->children()) {
      auto* info = level->GetComponent<Info>();
      if (!info) {
        Problem(file, level->Path(), std::string(type) + ": missing");
        continue;
      }
      std::string field = std::string(type) + ".parkingArea";
      if (info->parkingArea.empty()) Problem(file, level->Path(), field + ": no slot");
      for (GameObject* slot : info->parkingArea) CheckSlot(file, level.get(), field, slot);
      if (clearLane && !info->parkingArea.empty() && info->parkingArea.front())
        CheckEntryLane(file, level.get(), info->parkingArea.front());
    }
  }

  void CheckCheckpointLevels(const std::string& file, GameObject* container) {
    for (auto& level : container->children()) {
      auto* info = level->GetComponent<CheckpointLevelInfos>();
      if (!info)
        Problem(file, level->Path(), "CheckpointLevelInfos: missing");
      else if (info->levelTime <= 0)
        Problem(file, level->Path(), "CheckpointLevelInfos.levelTime: not above 0");
      GameObject* gates = nullptr;
      for (auto& c : level->children())
        if (c->tag() == "Checkpoints") gates = c.get();
      int count = 0;
      if (gates)
        for (auto& g : gates->children()) count += g->tag() == "Checkpoint" && g->GetComponent<BoxCollider>() ? 1 : 0;
      if (count == 0) Problem(file, level->Path(), "Checkpoints: no gate tagged Checkpoint");
    }
  }

  void CheckDriftLevels(const std::string& file, GameObject* container) {
    for (auto& level : container->children()) {
      auto* info = level->GetComponent<DriftLevelInfos>();
      if (!info) {
        Problem(file, level->Path(), "DriftLevelInfos: missing");
        continue;
      }
      if (!info->finishPoint || info->finishPoint->tag() != "finishPoint")
        Problem(file, level->Path(), "DriftLevelInfos.finishPoint: no finish tagged finishPoint");
      if (info->levelTime <= 0) Problem(file, level->Path(), "DriftLevelInfos.levelTime: not above 0");
      if (info->levelScore <= 0) Problem(file, level->Path(), "DriftLevelInfos.levelScore: not above 0");
    }
  }

  void CheckCity(const LevelCity& city, std::map<std::string, int>& levelCounts) {
    std::string sceneFile = city.name + std::string("_city.json");
    std::string file = "generated/levels/" + std::string(city.name) + "_levels.json";
    auto scene = Load(sceneFile);
    if (!scene) return;
    GameObject* setupObject = Root(*scene, "GameModeController");
    auto* setup = setupObject ? setupObject->GetComponent<GameModeController>() : nullptr;
    if (!setup) return Problem(sceneFile, "/GameModeController", "GameModeController: missing");
    struct Set {
      const char* root;
      const char* container;
      const std::vector<Ref<GameObject>>* list;
      const char* field;
    };
    const Set sets[] = {{"Parking", "ParkingLevels", &setup->ParkingLevels, "ParkingLevels"},
                        {"Parkour", "ParkourLevels", &setup->ParkourLevels, "ParkourLevels"},
                        {"Checkpoint", "CheckpointLevels", &setup->CheckpointLevels, "CheckpointLevels"},
                        {"Drift", "DriftLevels", &setup->DriftLevels, "DriftLevels"}};
    for (size_t i = 0; i < 4; ++i) {
      const Set& s = sets[i];
      GameObject* root = Root(*scene, s.root);
      GameObject* container = root ? root->FindChild(s.container) : nullptr;
      std::string where = std::string("/") + s.root + "/" + s.container;
      if (!container) {
        Problem(file, where, "level container missing");
        continue;
      }
      for (size_t k = 0; k < s.list->size(); ++k)
        if ((*s.list)[k] != container->GetChild(static_cast<int>(k)))
          Problem(file, "/GameModeController",
                  std::string("GameModeController.") + s.field + "[" + std::to_string(k) + "]: not level " +
                      std::to_string(k) + " of " + where);
      levelCounts[city.counts[i].first] =
          static_cast<int>(std::min<size_t>(s.list->size(), static_cast<size_t>(container->childCount())));
      if (i == 0) CheckSlotLevels<ParkingInfo>(file, container, "ParkingInfo");
      if (i == 1) CheckSlotLevels<ParkourInfo>(file, container, "ParkourInfo", true);
      if (i == 2) CheckCheckpointLevels(file, container);
      if (i == 3) CheckDriftLevels(file, container);
    }
  }

  void CheckButtons(const std::string& where, const std::string& family, int buttons,
                    const std::map<std::string, int>& levelCounts) {
    auto it = levelCounts.find(family);
    if (it == levelCounts.end()) return;  // its city did not load, which is reported already
    int levels = it->second;
    if (buttons > levels)
      Problem(
          "generated/levels/menu_levels.json", where,
          std::to_string(buttons) + " " + family + " buttons but " + std::to_string(levels) + " levels in the city");
  }

  void CheckMenu(const std::map<std::string, int>& levelCounts) {
    auto scene = Load("menu.json");
    if (!scene) return;
    GameObject* managerObject = Root(*scene, "LevelManager");
    auto* manager = managerObject ? managerObject->GetComponent<LevelManager>() : nullptr;
    if (!manager) return Problem("menu.json", "/LevelManager", "LevelManager: missing");
    for (int t = 0; t < LevelManager::kLevelTypeCount; ++t) {
      auto type = static_cast<LevelManager::LevelType>(t);
      std::string family(*LevelManager::FamilyName(type));
      GameObject* buttons = manager->ButtonsOf(type);
      if (!buttons) {
        Problem("generated/levels/menu_levels.json", "/LevelManager", "no button container for " + family);
        continue;
      }
      CheckButtons(buttons->Path(), family, buttons->childCount(), levelCounts);
      for (auto& b : buttons->children()) {
        auto* level = b->GetComponent<Level>();
        if (!level || level->levelType != type)
          Problem("generated/levels/menu_levels.json", b->Path(), "Level.levelType: not " + family);
      }
    }
    if (GameObject* lists = Root(*scene, "DayLevelLists")) {
      auto count = [&](const char* family, size_t n) {
        CheckButtons(std::string("/DayLevelLists/") + family, family, static_cast<int>(n), levelCounts);
      };
      for (auto& panel : lists->children()) {
        if (auto* l = panel->GetComponent<LevelController>()) count("Parking", l->levelButtons.size());
        if (auto* l = panel->GetComponent<DriftLevelController>()) count("Drift", l->driftLevelButtons.size());
        if (auto* l = panel->GetComponent<CheckpointLevelController>()) count("Checkpoint", l->levelButtons.size());
        if (auto* l = panel->GetComponent<ParkourLevelController>()) count("Parkour", l->parkourLevelButtons.size());
      }
    }
  }

  const ContentContext& ctx_;
  Engine engine_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> CheckLevels(const ContentContext& ctx) { return LevelCheck(ctx).Run(); }

namespace {
const bool registered = ContentGenerators::Add({"levels", GenerateLevels, CheckLevels});
}  // namespace

}  // namespace trelvona
