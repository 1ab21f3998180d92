// The city check on broken copies of the shipped content: each fault a player would meet
// (a building on a road, a cone in a bay, a slot walled off, a hole in the edge) makes the
// check fail and name the object.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A missing or malformed file makes the parser throw, so a broken setup cannot pass for a detected
// fault.
json Read(const fs::path& file) {
  std::ifstream in(file);
  json doc;
  in >> doc;
  return doc;
}

// The temporary stream is flushed and closed at the end of the statement, so the tool started
// afterwards reads a complete file.
void Write(const fs::path& file, const json& doc) { std::ofstream(file) << doc.dump() << "\n"; }

struct Outcome {
  // The raw wait status from pclose: zero only when the tool exits normally with code 0.
  int status = 0;
  std::string output;
};

// Runs the real tool through the shell. Error output is merged into the same pipe, so messages are
// found on whichever stream they appear, and the pipe is read to its end before pclose collects
// the status.
Outcome Check(const fs::path& content) {
  std::string command =
      std::string(TRELVONA_CONTENT_TOOL) + " check --only city --content '" + content.string() + "' 2>&1";
  Outcome out;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.output.append(buffer.data(), n);
  out.status = pclose(pipe);
  return out;
}

// Returns a reference into the document, so edits made through it are what Write later saves. An
// unknown name throws, which tells of changed content rather than a failed check.
json& Root(json& scene, const std::string& name) {
  for (auto& o : scene["objects"])
    if (o["name"] == name) return o;
  throw std::runtime_error("no root " + name);
}

json& Child(json& o, const std::string& name) {
  for (auto& c : o["children"])
    if (c["name"] == name) return c;
  throw std::runtime_error("no child " + name);
}

// The chunk holding the first box whose name contains `part`, and the box's index.
std::pair<json*, size_t> FindBox(json& city, const std::string& part) {
  // boxNames runs parallel to boxes, so the index found here also locates the box's numbers.
  for (auto& chunk : Root(city, "City")["children"]) {
    json& names = chunk["components"][0]["boxNames"];
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].get<std::string>().find(part) != std::string::npos) return {&chunk, i};
  }
  throw std::runtime_error("no box " + part);
}

struct Fault {
  const char* name;
  std::function<std::string(const fs::path&)> breakIt;  // returns what the check must say
};

std::string BuildingOnRoad(const fs::path& content) {
  fs::path file = content / "generated/city/day.json";
  json city = Read(file);
  json& lane = Root(city, "TrafficLanes")["children"][10];
  auto [chunk, i] = FindBox(city, "/Building");
  json& boxes = (*chunk)["components"][0]["boxes"];
  // Each box takes eight numbers in one flat array, with x at offset 1 and z at offset 3. Box 2,
  // for example, has them at elements 17 and 19. The height stays as it was.
  boxes[i * 8 + 1] = lane["position"][0];
  boxes[i * 8 + 3] = lane["position"][2];
  std::string name = (*chunk)["components"][0]["boxNames"][i];
  Write(file, city);
  return "/City/" + (*chunk)["name"].get<std::string>() + "/" + name + ": stands on the lane";
}

std::string ConeInBay(const fs::path& content) {
  fs::path file = content / "generated/levels/day_levels.json";
  json levels = Read(file);
  json& level = Child(Child(Root(levels, "Parking"), "ParkingLevels"), "1");
  json& slot = Child(level, "Slot1");
  // The cone and the slot are children of the same level, so their positions share a frame and can
  // be copied across directly. The first cone found is enough.
  for (auto& c : level["children"])
    if (c["name"].get<std::string>().rfind("Cone", 0) == 0) {
      c["position"][0] = slot["position"][0];
      c["position"][2] = slot["position"][2];
      Write(file, levels);
      return "/Parking/ParkingLevels/1/" + c["name"].get<std::string>() +
             ": stands in the bay /Parking/ParkingLevels/1/Slot1";
    }
  throw std::runtime_error("level 1 has no cone");
}

// Four walls around the first slot, in the slot's own frame.
std::string WalledOffSlot(const fs::path& content) {
  fs::path file = content / "generated/levels/day_levels.json";
  json levels = Read(file);
  json& slot = Child(Child(Child(Root(levels, "Parking"), "ParkingLevels"), "1"), "Slot1");
  // Centred at 0.6 and 1.2 high, so each wall stands on the slot's own ground level.
  auto wall = [](const std::string& name, double x, double z, double sx, double sz) {
    return json{{"name", name},
                {"tag", "collider"},
                {"position", {x, 0.6, z}},
                {"components", json::array({{{"type", "BoxCollider"}, {"size", {sx, 1.2, sz}}}})}};
  };
  // The corners close without a gap: the end walls reach x 4.75, the outer face of the side walls,
  // and the side walls reach z 8.25, the outer face of the end walls.
  slot["children"].push_back(wall("WallA", 0, 8, 9.5, 0.5));
  slot["children"].push_back(wall("WallB", 0, -8, 9.5, 0.5));
  slot["children"].push_back(wall("WallC", 4.5, 0, 0.5, 16.5));
  slot["children"].push_back(wall("WallD", -4.5, 0, 0.5, 16.5));
  Write(file, levels);
  return "/Parking/ParkingLevels/1/Slot1: cannot be reached by road from /Parking/ParkingLevels/1/Start";
}

std::string GapInEdge(const fs::path& content) {
  fs::path file = content / "generated/city/night.json";
  json city = Read(file);
  auto [chunk, i] = FindBox(city, "EdgeWall/North2");
  json& boxes = (*chunk)["components"][0]["boxes"];
  // Centre height 0.05 with height 0.1 leaves a strip from 0 to 0.1. The box still exists under
  // its name, so the check has to notice that a car can get over it.
  boxes[i * 8 + 2] = 0.05;  // a kerb of a wall
  boxes[i * 8 + 5] = 0.1;
  Write(file, city);
  return "night_city.json: /City: the city edge has a gap: a car from the free-drive spawn .* gets out at "
         ".*EdgeWall/North";
}

class CityCheckTest : public ::testing::TestWithParam<Fault> {};

// The control for the fault cases: unless the untouched content passes, their failures would prove
// nothing.
TEST(CityCheckShipped, PassesOnTheGeneratedCities) {
  Outcome out = Check(TRELVONA_SOURCE_CONTENT);
  EXPECT_EQ(out.status, 0) << out.output;
}

TEST_P(CityCheckTest, FailsNamingTheObject) {
  // A folder of this run's own: the sanitizer and the normal build may check at once.
  std::string pattern =
      (fs::temp_directory_path() / ("trelvona-city-check-" + std::string(GetParam().name) + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name from here
  // on.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
  fs::path work = fs::path(pattern) / "content";
  fs::copy(TRELVONA_SOURCE_CONTENT, work, fs::copy_options::recursive);
  std::string expected = GetParam().breakIt(work);
  Outcome out = Check(work);
  // Removed before the expectations, so a failed one leaves no copy behind. The parent goes too,
  // as work is only the folder inside it.
  fs::remove_all(work.parent_path());
  EXPECT_NE(out.status, 0) << out.output;
  // The expected text is a regular expression searched for anywhere in the output, which lets a
  // fault leave varying parts open with a wildcard.
  EXPECT_TRUE(std::regex_search(out.output, std::regex(expected))) << "wanted: " << expected << "\ngot:\n"
                                                                   << out.output;
}

// The fault names become part of the test names, so they must be unique and contain no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, CityCheckTest,
                         ::testing::Values(Fault{"BuildingOnRoad", BuildingOnRoad}, Fault{"ConeInBay", ConeInBay},
                                           Fault{"WalledOffSlot", WalledOffSlot}, Fault{"GapInEdge", GapInEdge}),
                         [](const auto& fault) { return std::string(fault.param.name); });

}  // namespace
