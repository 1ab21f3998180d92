#include "game/core/game_mode_controller.h"

#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "platform/engine/ui/button.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "tests/levels/levels_fixture.h"

namespace trelvona {
namespace {

// Stand-ins for the rule components other parts put on a car, answering to the type
// names the setup looks for.
class RuleStandIn : public Component {
 public:
  // Only the pointer is kept, so the name has to outlive the component. The tests pass the
  // controller's own constants.
  explicit RuleStandIn(const char* type) : type_(type) {}
  const char* TypeName() const override { return type_; }

 private:
  const char* type_;
};

// The order matters: BuildCity enables the component at index 0, which has to be the crash rule.
// The drift rule is absent because it sits on the Drift root and not on a car.
const char* const kCarRules[] = {GameModeController::kCrashRule, GameModeController::kParkingSensor,
                                 GameModeController::kCheckpointRule, GameModeController::kSpeedCheck,
                                 GameModeController::kEventManager};

class GameModeControllerTest : public LevelsFixture {
 protected:
  // The selected car and the test-drive car differ on purpose, so the car that ends up active
  // tells which of the two keys the setup used.
  void SetUp() override {
    LevelsFixture::SetUp();
    for (int city : {1, 2}) scenes[city] = [this](Engine& e, auto& roots) { BuildCity(e, roots); };
    secure().SetString(keys::kSelectedCar, "Passat");
    secure().SetString(keys::kTestDriveCar, "Vesta");
  }

  // Cars has to stay the first root and Passat its first child, because the driver aids test
  // reaches that car as roots[0]->GetChild(0).
  void BuildCity(Engine& e, std::vector<std::unique_ptr<GameObject>>& roots) {
    GameObject* cars = Child(roots, e, "Cars");
    for (const char* name : {"Passat", "Vesta"}) {
      // Both cars start inactive, so a car found active after the load was switched on by the
      // setup.
      GameObject* car = Child(roots, e, name, cars, false);
      car->AddComponent<VehicleController>();
      // Rules start the wrong way round, so the test sees the setup switch each one.
      for (const char* rule : kCarRules) car->AddComponent<RuleStandIn>(rule)->set_enabled(false);
      car->GetComponents<RuleStandIn>()[0]->set_enabled(true);  // the crash rule starts enabled
      Child(roots, e, "ParkingDetector", car);
    }
    GameObject* setupObject = Child(roots, e, "GameModeController");
    setupObject->transform().set_localPosition({3, 0.5f, 4});
    auto* setup = setupObject->AddComponent<GameModeController>();
    // Builds one mode's content: a hidden root, a container and five hidden levels, and fills the
    // controller's own list through the reference. Objects are named from 1 while the list counts
    // from 0, so stored index 3 refers to the object named "4".
    auto levels = [&](const char* root, const char* container, std::vector<Ref<GameObject>>& list) {
      GameObject* r = Child(roots, e, root, nullptr, false);
      GameObject* c = Child(roots, e, container, r);
      for (int i = 0; i < 5; ++i) list.push_back(Child(roots, e, std::to_string(i + 1), c, false));
      return r;
    };
    setup->Parking = levels("Parking", "ParkingLevels", setup->ParkingLevels);
    setup->Parkour = levels("Parkour", "ParkourLevels", setup->ParkourLevels);
    setup->Checkpoint = levels("Checkpoint", "CheckpointLevels", setup->CheckpointLevels);
    setup->Drift = levels("Drift", "DriftLevels", setup->DriftLevels);
    setup->Drift->AddComponent<RuleStandIn>(GameModeController::kDriftRule);
    setup->FreeDrive = Child(roots, e, "FreeDrive", nullptr, false);
    // Starts visible, so the non-drift rows only pass if the setup hides it. The row for mode "0"
    // expects it still visible.
    setup->DriftCanvas = Child(roots, e, "DriftCanvas");
    setup->CrashCount = Child(roots, e, "CrashCount", nullptr, false);
    setup->parkingSensorCanvas = Child(roots, e, "ParkingSensorCanvas", nullptr, false);
    setup->spawnPoints = Child(roots, e, "SpawnPoints", nullptr, false);
    setup->resetButton = Child(roots, e, "ResetButton")->AddComponent<Button>();
    setup->cars = cars;
    setup->testDrivePanel = Child(roots, e, "TestDrivePanel", nullptr, false);
    setup->testDriveTime = Child(roots, e, "TestDriveTime", nullptr, false)->AddComponent<Text>();
    setup->drivingControlsCanvas = Child(roots, e, "DrivingControls");
    // Chat starts on and traffic starts off, the reverse of what an offline city should have, so
    // both offline checks need the setup to act.
    setup->chatCanvas = Child(roots, e, "ChatCanvas");
    setup->chatSystem = Child(roots, e, "ChatSystem");
    setup->multiplayerController = Child(roots, e, "MultiplayerController");
    setup->trafficSystem = Child(roots, e, "TrafficSystem", nullptr, false);
    setup->trafficController = Child(roots, e, "TrafficController", nullptr, false);
    Child(roots, e, "RoomManager")->set_tag("ServerManager");
  }

  GameModeController* Controller() { return FindAny("/GameModeController")->GetComponent<GameModeController>(); }
  GameObject* Find(const std::string& path) { return FindAny(path); }
  // activeSelf is the object's own flag and ignores its parents, which is why the cases list a
  // mode's root as well as its level. A path that isn't found reads as inactive, so an "inactive"
  // expectation also holds for an object that is gone.
  bool Active(const std::string& path) {
    GameObject* o = FindAny(path);
    return o && o->activeSelf();
  }
  Component* Rule(const std::string& car, const char* type) {
    GameObject* c = FindAny("/Cars/" + car);
    for (auto& comp : c->components())
      if (std::string(comp->TypeName()) == type) return comp.get();
    return nullptr;
  }
  int Preset() { return VehicleSettings::For(engine).behaviourPreset; }
};

// One row of the mode table. The index counts from 0 and is written under indexKey; with a null
// key it is not used at all.
struct ModeCase {
  const char* mode;
  int city;
  const char* indexKey;  // nullptr: the mode has no level
  int index;
  std::vector<std::string> active;
  std::vector<std::string> inactive;
  int preset;
  bool crashRule;
};

TEST_F(GameModeControllerTest, EachModeActivatesItsContentAndLeavesTheRestAlone) {
  const ModeCase cases[] = {
      {"Parking",
       1,
       "ParkingLevelID",
       3,
       {"/Cars/Passat", "/Parking", "/Parking/ParkingLevels/4", "/CrashCount", "/ParkingSensorCanvas"},
       {"/DriftCanvas", "/Parking/ParkingLevels/1", "/Parkour", "/Cars/Vesta"},
       0,
       true},
      // The night family reads its own index key: the day key below says 1, the night one 2.
      {"ParkingNight",
       2,
       "ParkingNightLevelID",
       2,
       {"/Cars/Passat", "/Parking", "/Parking/ParkingLevels/3"},
       {"/Parking/ParkingLevels/2", "/DriftCanvas"},
       0,
       true},
      {"Drift",
       1,
       "DriftLevelID",
       1,
       {"/Cars/Passat", "/Drift", "/Drift/DriftLevels/2", "/DriftCanvas"},
       {"/Parking", "/CrashCount"},
       2,
       false},
      {"CheckpointNight",
       2,
       "CheckpointNightLevelID",
       4,
       {"/Cars/Passat", "/Checkpoint", "/Checkpoint/CheckpointLevels/5"},
       {"/DriftCanvas", "/Cars/Passat/ParkingDetector"},
       0,
       false},
      {"Parkour",
       1,
       "ParkourLevelID",
       0,
       {"/Cars/Passat", "/Parkour", "/Parkour/ParkourLevels/1"},
       {"/DriftCanvas", "/Parking"},
       0,
       false},
      {"FreeDriveNight",
       2,
       nullptr,
       0,
       {"/Cars/Passat", "/FreeDrive", "/SpawnPoints"},
       {"/DriftCanvas", "/Parking"},
       0,
       false},
      {"TestDrive",
       1,
       nullptr,
       0,
       {"/Cars/Vesta", "/SpawnPoints", "/TestDriveTime"},
       {"/Cars/Passat", "/DriftCanvas"},
       0,
       false},
      {"0", 1, nullptr, 0, {"/DriftCanvas"}, {"/Cars/Passat", "/Parking", "/Drift", "/FreeDrive"}, 0, false},
  };
  // The rows share one profile, so level keys written by earlier rows are still stored when a
  // later one runs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    secure().SetString(keys::kGameMode, c.mode);
    // Has to come before the row's own key. The Parking row then overwrites the 1 with 3, while in
    // the ParkingNight row the 1 stays as a decoy: reading the day key would show level 2 instead
    // of level 3.
    secure().SetInt(keys::kParkingLevelID, 1);
    if (c.indexKey) secure().SetInt(c.indexKey, c.index);
    // The expected presets are 0 and 2, so a 7 left after the load would mean that the setup never
    // wrote one. Even mode "0" has to write it.
    VehicleSettings::For(engine).behaviourPreset = 7;
    Load(c.city);
    for (auto& p : c.active) EXPECT_TRUE(Active(p)) << p;
    for (auto& p : c.inactive) EXPECT_FALSE(Active(p)) << p;
    EXPECT_EQ(Preset(), c.preset);
    // BuildCity leaves this rule enabled, so a false here needs the setup to turn it off. Passat
    // is checked even in the TestDrive row, where Vesta is the car that appears.
    EXPECT_EQ(Rule("Passat", GameModeController::kCrashRule)->enabled(), c.crashRule);
    EXPECT_EQ(secure().GetInt(keys::kSecureMap, 0), c.city);
    EXPECT_TRUE(Active("/TrafficSystem")) << "offline cities have traffic";
    EXPECT_FALSE(Active("/ChatCanvas"));
    EXPECT_EQ(Find("/RoomManager"), nullptr) << "the room manager goes offline";
  }
}

TEST_F(GameModeControllerTest, ModesSwitchTheirRulesOnTheSelectedCarOnly) {
  secure().SetString(keys::kGameMode, "Parking");
  Load(1);
  // The sensor starts disabled on both cars, so Passat shows that the setup enabled it and Vesta
  // that the other car was left alone.
  EXPECT_TRUE(Rule("Passat", GameModeController::kParkingSensor)->enabled());
  EXPECT_FALSE(Rule("Vesta", GameModeController::kParkingSensor)->enabled());
  EXPECT_FALSE(Find("/Drift")->GetComponents<RuleStandIn>()[0]->enabled()) << "the drift rule is off in parking";

  secure().SetString(keys::kGameMode, "Checkpoint");
  Load(1);
  EXPECT_TRUE(Rule("Passat", GameModeController::kCheckpointRule)->enabled());

  secure().SetString(keys::kGameMode, "FreeDrive");
  Load(1);
  EXPECT_TRUE(Rule("Passat", GameModeController::kSpeedCheck)->enabled());
  EXPECT_TRUE(Rule("Passat", GameModeController::kEventManager)->enabled());

  secure().SetString(keys::kGameMode, "Parkour");
  Load(1);
  // BuildCity sets no drive type, so Vesta shows the value a car has when the setup doesn't touch
  // it.
  EXPECT_EQ(Find("/Cars/Passat")->GetComponent<VehicleController>()->car.driveType, DriveType::AWD);
  EXPECT_EQ(Find("/Cars/Vesta")->GetComponent<VehicleController>()->car.driveType, DriveType::RWD);
}

TEST_F(GameModeControllerTest, DriftSeedsItsHandlingToggleOnlyWhenAbsent) {
  secure().SetString(keys::kGameMode, "DriftNight");
  // Here -1 stands for a missing key. The expected results are 1 for missing, 0 for 0 and 1 for 1,
  // so a player's stored choice is never overwritten.
  for (int stored : {-1, 0, 1}) {
    SCOPED_TRACE(stored);
    if (stored < 0)
      secure().DeleteKey(keys::kDriftModeToggle);
    else
      secure().SetInt(keys::kDriftModeToggle, stored);
    Load(2);
    // The default of -5 matches no expected value, so a key that is still missing after the load
    // fails the check instead of passing for a 0.
    EXPECT_EQ(secure().GetInt(keys::kDriftModeToggle, -5), stored < 0 ? 1 : stored);
  }
}

TEST_F(GameModeControllerTest, DriverAidsFollowStoredOnesAndZerosAndIgnoreOtherValues) {
  secure().SetString(keys::kGameMode, "Parking");
  secure().SetInt(keys::kAbsToggle, 1);
  secure().SetInt(keys::kEspToggle, 0);
  secure().SetInt(keys::kTcsToggle, 2);
  // SHToggle missing reads 0: off.
  scenes[1] = [this](Engine& e, auto& roots) {
    // The city has to be built first, since the next line reaches into its roots. ABS starts off
    // with a stored 1 and ESP starts on with a stored 0, so both have to flip.
    BuildCity(e, roots);
    // The template keyword is needed because roots is an auto parameter, which makes the type of
    // this expression dependent.
    auto* car = roots[0]->GetChild(0)->template GetComponent<VehicleController>();
    car->abs = false;
    car->esp = true;
    car->tcs = true;
    car->steeringHelper = true;
  };
  Load(1);
  VehicleController* car = Controller()->playerCar;
  ASSERT_EQ(car, Find("/Cars/Passat")->GetComponent<VehicleController>());
  EXPECT_TRUE(car->abs);
  EXPECT_FALSE(car->esp);
  EXPECT_TRUE(car->tcs) << "a stored 2 leaves the aid as it was";
  EXPECT_FALSE(car->steeringHelper);
}

TEST_F(GameModeControllerTest, MultiplayerKeepsNoOfflineCarAndTurnsTheRoomHudOn) {
  secure().SetString(keys::kGameMode, "MultiplayerMode");
  Load(1);
  engine.Tick(kFrame);
  EXPECT_EQ(Find("/Cars"), nullptr);
  EXPECT_EQ(Controller()->playerCar, nullptr) << "nothing points at the destroyed car";
  EXPECT_EQ(Controller()->cars, nullptr);
  // Spawn points are built hidden and have to be switched on. Chat is built visible and traffic
  // hidden, so those checks show that the setup leaves them so online.
  EXPECT_TRUE(Active("/SpawnPoints"));
  EXPECT_TRUE(Active("/ChatCanvas"));
  EXPECT_TRUE(Active("/MultiplayerController"));
  EXPECT_FALSE(Active("/TrafficSystem"));
  EXPECT_FALSE(Find("/ResetButton")->GetComponent<Button>()->interactable);
  EXPECT_NE(Find("/RoomManager"), nullptr) << "online the room manager stays";
  EXPECT_EQ(Preset(), 0);
}

TEST_F(GameModeControllerTest, TestDriveCountsDownFromThirtyAndEndsOnceOneSecondOrLessIsLeft) {
  secure().SetString(keys::kGameMode, "TestDrive");
  scenes[1] = [this](Engine& e, auto& roots) { BuildCity(e, roots); };
  // The load is driven by hand so that the loop stops on the first frame with the city active, and
  // the frame count below can start from there.
  engine.LoadSceneAsync(1);
  while (engine.loading() || ActiveIndex() != 1) engine.Tick(kFrame);
  GameModeController* setup = Controller();
  Text* label = setup->testDriveTime;
  if (label->text.empty()) engine.Tick(kFrame);  // the first Update may come a frame after the load
  EXPECT_EQ(label->text, "30") << "the first frame shows the full time";
  VehicleController* testCar = Find("/Cars/Vesta")->GetComponent<VehicleController>();
  // Starts at 1 because the frame that wrote "30" has already run.
  int frames = 1;
  // The frame limit ends the loop if the countdown never moves.
  while (setup->time > 1 && frames < 10000) {
    EXPECT_FALSE(setup->testDrivePanel->activeSelf());
    EXPECT_EQ(testCar->brakeInput, 0);
    engine.Tick(kFrame);
    ++frames;
  }
  // From 30 down to 1 takes 29 seconds. The two frames of slack cover rounding and the step that
  // crosses the limit.
  EXPECT_NEAR(static_cast<float>(frames) * kFrame, 29, 2 * kFrame);
  EXPECT_TRUE(setup->testDrivePanel->activeSelf());
  EXPECT_FALSE(label->gameObject()->activeSelf());
  EXPECT_FALSE(setup->drivingControlsCanvas->activeSelf());
  EXPECT_EQ(testCar->brakeInput, 1);
  // Clearing the brake shows that it is applied again on each frame and not just once when the
  // time runs out.
  testCar->brakeInput = 0;
  engine.Tick(kFrame);
  EXPECT_EQ(testCar->brakeInput, 1) << "the end state holds on every later frame";
}

TEST_F(GameModeControllerTest, TheKeptModeFollowsAWriteMadeDuringTheScene) {
  secure().SetString(keys::kGameMode, "FreeDrive");
  Load(1);
  engine.Tick(kFrame);
  GameModeController* setup = Controller();
  ASSERT_EQ(setup->Mode(), "FreeDrive");
  EXPECT_EQ(CurrentGameMode(*setup), "FreeDrive");
  // An exact comparison is right here: outside a test drive nothing may be subtracted, not even
  // one frame.
  const float before = setup->time;
  engine.Tick(kFrame);
  EXPECT_EQ(setup->time, before) << "no countdown outside a test drive";
  // The next read after a write returns what was written, from any reader.
  secure().SetString(keys::kGameMode, "TestDrive");
  EXPECT_EQ(CurrentGameMode(*setup), "TestDrive");
  engine.Tick(kFrame);
  EXPECT_LT(setup->time, before) << "the countdown runs from the frame after the write";
  // Deleting the key counts as a change too: the kept mode has to become empty and not stay
  // "TestDrive".
  secure().DeleteKey(keys::kGameMode);
  EXPECT_EQ(setup->Mode(), "");
}

}  // namespace
}  // namespace trelvona
