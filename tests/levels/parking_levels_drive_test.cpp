// Every parking level of both cities, played in the shipped scenes with the real physics:
// for each slot in order the car stands on the slot's approach point facing it, drives in
// on its own inputs, stops and shifts to park; the level must end won. One game runs them
// all, a fresh city scene per level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "game/core/game_mode_controller.h"
#include "game/levels/parking_info.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace fs = std::filesystem;
using namespace trelvona;

namespace {

struct City {
  int buildIndex;
  const char* family;  // the "GameMode" text and the level index key's prefix
  int levels;
};

class ParkingLevelsDriven : public ::testing::Test {
 protected:
  void SetUp() override {
    RuntimeOptions o;
    o.dataDir = (fs::temp_directory_path() / ("trelvona-parking-levels-" + std::to_string(::getpid()))).string();
    o.seeded = true;
    o.seed = 1;
    dataDir_ = o.dataDir;
    runtime_ = std::make_unique<GameRuntime>(o);
    std::string error;
    ASSERT_TRUE(runtime_->Open(error)) << error;
    runner_ = std::make_unique<ScriptRunner>(*runtime_);
    Line("scene 0");  // the menu brings the loader the cities rely on
    Line("key set secure SelectedCar string Korvan");
  }
  void TearDown() override {
    runner_.reset();
    runtime_.reset();
    fs::remove_all(dataDir_);
  }

  // A script line; returns what went wrong, or "".
  std::string Line(const std::string& line) {
    LineResult r = runner_->RunLine(line);
    return r.status == LineStatus::Ok ? "" : line + ": " + r.message;
  }

  // Plays level `index` of the family; returns "" when it is won, else what stopped it.
  std::string Play(const City& city, int index) {
    for (const std::string& line :
         {std::string("key set secure GameMode string ") + city.family,
          std::string("key set secure ") + city.family + "LevelID int " + std::to_string(index),
          "scene " + std::to_string(city.buildIndex), std::string("step 3")})
      if (auto e = Line(line); !e.empty()) return e;
    Engine& engine = runtime_->engine();
    auto* setup = engine.FindObjectOfType<GameModeController>();
    if (!setup || static_cast<int>(setup->ParkingLevels.size()) <= index) return "no such level";
    auto* info = setup->ParkingLevels[static_cast<size_t>(index)]->GetComponent<ParkingInfo>();
    GameObject* car = engine.Find("Cars")->FindChild("Korvan");
    for (size_t s = 0; s < info->parkingArea.size(); ++s) {
      GameObject* slot = info->parkingArea[s];
      GameObject* approach = slot->FindChild("Approach");
      Vector3 from = approach->transform().position(), to = slot->transform().position();
      Vector3 facing{to.x - from.x, 0, to.z - from.z};
      car->GetComponent<VehicleController>()->Place(from, Quaternion::LookRotation(facing.Normalized()));
      std::string slotPath = slot->Path();
      for (const std::string& line :
           {std::string("step 30"), "drive /Cars/Korvan " + slotPath + " 6 30", std::string("step 2"),
            std::string("call /DrivingControls/GearButton:GearSelector SetDirection 1"), std::string("step 2"),
            std::string("call /DrivingControls/GearButton:GearSelector SetDirection 0")})
        if (auto e = Line(line); !e.empty()) return "slot " + std::to_string(s + 1) + ": " + e;
    }
    if (auto e = Line("expect /LevelEnd/LevelCompleted.activeSelf == true"); !e.empty()) return e;
    return "";
  }

  std::string dataDir_;
  std::unique_ptr<GameRuntime> runtime_;
  std::unique_ptr<ScriptRunner> runner_;
};

TEST_F(ParkingLevelsDriven, EveryLevelOfBothCitiesIsWonDrivingInFromItsApproachPoints) {
  const City cities[] = {{1, "Parking", 100}, {2, "ParkingNight", 50}};
  for (const City& city : cities)
    for (int i = 0; i < city.levels; ++i) EXPECT_EQ(Play(city, i), "") << city.family << " level index " << i;
}

}  // namespace
