/*
 * Runs the free-drive city rules against live physics and the real stores: parking events, mystery
 * boxes, traffic, spawn points, the mini-map, and the copying of rules onto cars. The event and
 * box fixtures build a whole scene in their Make step, while the traffic tests assemble theirs
 * from small helpers. Saved keys choose what a rule does when it starts, so a test writes them
 * before the frames that start the rule. It then drives the car, presses buttons or sets flags by
 * hand, ticks fixed frames, and checks active flags, money and saved counters.
 */
#include <gtest/gtest.h>

#include "game/challenges/car_rules.h"
#include "game/challenges/crash_system.h"
#include "game/challenges/event_info.h"
#include "game/challenges/events_canvas.h"
#include "game/challenges/events_manager.h"
#include "game/challenges/free_drive_spawn_point.h"
#include "game/challenges/mini_map.h"
#include "game/challenges/mystery_box.h"
#include "game/challenges/mystery_box_info.h"
#include "game/challenges/parking_detector.h"
#include "game/challenges/parking_event.h"
#include "game/challenges/spawn_point.h"
#include "game/challenges/traffic_controller.h"
#include "game/levels/reward_controller.h"
#include "platform/engine/camera.h"
#include "platform/engine/ui/toggle.h"
#include "platform/traffic/ai_traffic_controller.h"
#include "platform/traffic/traffic_car.h"
#include "platform/traffic/traffic_system.h"
#include "platform/traffic/traffic_waypoint.h"
#include "tests/challenges/challenge_fixture.h"

namespace trelvona {
namespace {

// ---- city events ------------------------------------------------------------------

class EventTest : public ChallengeFixture {
 protected:
  // Parking courses with `slots` slots each; course i stores level number i + 1.
  void Make(int courses, int slots, float seconds) {
    // Has to come first: it creates the car, footprint, controller and gear that the event objects
    // below are attached to or point at.
    MakeCity(challenges::kDayCity);
    secure().SetString(keys::kGameMode, "FreeDrive");
    GameObject* rewards = engine.CreateObject("RewardController");
    auto* amounts = rewards->AddComponent<RewardController>();
    amounts->EventStartReward = 1000;
    amounts->EventIncreaseAmount = 500;
    parkingLevels = engine.CreateObject("ParkingEvents");
    // Both level roots start hidden. Starting an event is what shows the parking root and the one
    // course the saved counter points at.
    parkingLevels->SetActive(false);
    parkourLevels = engine.CreateObject("ParkourEvents");
    parkourLevels->SetActive(false);
    for (int c = 0; c < courses; ++c) {
      GameObject* course = engine.CreateObject("Course" + std::to_string(c), parkingLevels);
      course->SetActive(false);
      auto* info = course->AddComponent<EventInfo>();
      info->Time = seconds;
      info->levelNo = c + 1;
      for (int k = 0; k < slots; ++k)
        info->parkingArea.push_back(engine.CreateObject("Slot" + std::to_string(k), course));
    }
    // The trigger is centred on the spot where the car stands, so the car is inside the zone from
    // the first physics step and no test has to drive there.
    zone = Box("ParkingZone", {0, 1, 0}, {20, 3, 20}, true, "ParkingEvent");
    events = engine.CreateObject("Events");
    event = footprint->AddComponent<ParkingEvent>();
    // Left off until a course starts; the first test checks that it is still off after the scene
    // has run.
    event->set_enabled(false);
    event->carController = controller;
    event->gear = gear;
    event->parkingLevels = parkingLevels;
    event->parkourLevels = parkourLevels;
    event->succesfulCanvas = Panel("EventWon");
    event->failedCanvas = Panel("EventFailed");
    event->completedLevelText = Label("CompletedLevel");
    event->rewardController = rewards;
    detector = footprint->AddComponent<ParkingDetector>();
    manager = car->AddComponent<EventsManager>();
    manager->parkingUI = Panel("ParkingUI");
    manager->parkourUI = Panel("ParkourUI");
    manager->parkingDetector = footprint;
    manager->parkingLevels = parkingLevels;
    manager->parkourLevels = parkourLevels;
    canvas = engine.CreateObject("EventsCanvas")->AddComponent<EventsCanvas>();
    // The canvas and the manager share the same panels and level roots, so what the manager offers
    // in the zone is what the canvas buttons act on.
    canvas->parkingUI = manager->parkingUI;
    canvas->parkourUI = manager->parkourUI;
    canvas->parkingLevels = parkingLevels;
    canvas->parkourLevels = parkourLevels;
    canvas->events = events;
    // Gives the components time to start and physics time to report the car in the zone, so the
    // panel state is settled when a test looks at it.
    Frames(5);
  }
  // Parks once by writing the rule's flags and the gear direction, with no driving. The first
  // frame has the car inside with direction 1, which counts the slot; the second has it outside
  // with direction 0, so the next call counts as a separate parking.
  void ParkHere() {
    event->isInside = true;
    event->check = true;
    gear->direction = 1;
    Frames(1);
    event->isInside = false;
    gear->direction = 0;
    Frames(1);
  }
  GameObject* parkingLevels = nullptr;
  GameObject* parkourLevels = nullptr;
  GameObject* zone = nullptr;
  GameObject* events = nullptr;
  ParkingEvent* event = nullptr;
  ParkingDetector* detector = nullptr;
  EventsManager* manager = nullptr;
  EventsCanvas* canvas = nullptr;
};

// A saved counter of 2 selects the third course, child index 2, whose level number is 3. The win
// therefore pays 1000 + 500 * 3 = 2500 and moves the counter on to 3.
TEST_F(EventTest, ZonePanelStartsTheCourseAndTheLastSlotPaysStartPlusIncreaseTimesLevel) {
  secure().SetInt(keys::kParkingEvent, 2);
  Make(4, 3, 60);
  EXPECT_FALSE(event->enabled());
  EXPECT_FALSE(detector->enabled());  // no parking rule while roaming
  EXPECT_TRUE(manager->parkingUI->activeSelf());
  EXPECT_FALSE(manager->parkourUI->activeSelf());
  canvas->StartButton();
  Frames(1);
  EXPECT_TRUE(event->enabled());
  EXPECT_TRUE(parkingLevels->activeSelf());
  EXPECT_TRUE(parkingLevels->GetChild(2)->activeSelf());
  EXPECT_FALSE(events->activeSelf());
  EXPECT_EQ(event->parkingAreaCount, 3);
  EXPECT_EQ(event->parkingLevelNo, 3);
  for (int k = 1; k <= 3; ++k) {
    ParkHere();
    EXPECT_EQ(event->currentParkingArea, k);
    // Slots 1 and 2 only advance the count; the win canvas may appear at the third and not before.
    EXPECT_EQ(event->succesfulCanvas->activeSelf(), k == 3);
  }
  EXPECT_EQ(secure().GetInt(keys::kMoney), 2500);
  EXPECT_EQ(secure().GetInt(keys::kParkingEvent), 3);
  EXPECT_EQ(event->completedLevelText->text, "COMPLETED LEVEL 3");
  // The win leaves the brake fully on, so the car is held while the result shows.
  EXPECT_EQ(controller->brakeInput, 1);
}

// The course lasts 1 s and 75 frames make 1.5 s, so the failure is already showing when the only
// slot is parked. Money and the event counter must both stay at 0.
TEST_F(EventTest, ALastSlotParkedAfterTheTimeOutPaysNothing) {
  Make(1, 1, 1);
  canvas->StartButton();
  Seconds(1.5f);
  EXPECT_TRUE(event->failedCanvas->activeSelf());
  ParkHere();
  EXPECT_FALSE(event->succesfulCanvas->activeSelf());
  EXPECT_EQ(secure().GetInt(keys::kMoney), 0);
  EXPECT_EQ(secure().GetInt(keys::kParkingEvent), 0);
}

// With two courses the counter values 0 and 1 have an event to offer. The first skip gives 1, so
// the panel stays; the second gives 2, which is past the last course, so the panel closes although
// the car still stands in the zone.
TEST_F(EventTest, NoEventIsOfferedOnceTheCounterHasPassedTheLastCourseAndSkipRaisesIt) {
  Make(2, 1, 60);
  canvas->SkipLevel();
  EXPECT_EQ(secure().GetInt(keys::kParkingEvent), 1);
  Frames(2);
  EXPECT_TRUE(manager->parkingUI->activeSelf());
  canvas->SkipLevel();
  Frames(2);
  EXPECT_FALSE(manager->parkingUI->activeSelf());
  canvas->StartButton();
  // A successful start hides this object, as the first event test shows, so finding it active
  // means the button started nothing.
  EXPECT_TRUE(events->activeSelf());
}

// ---- mystery boxes --------------------------------------------------------------

class MysteryBoxTest : public ChallengeFixture {
 protected:
  // The box is 2 m deep and centred at z = 15, so its near face is at z = 14. The car's nose
  // starts at z = 2.15, which leaves about 12 m to drive.
  void Make(int city, const std::string& mode) {
    MakeCity(city);
    secure().SetString(keys::kGameMode, mode);
    boxes = engine.CreateObject("MysteryBoxes");
    GameObject* b = Box("Box1", {0, 1, 15}, {2, 2, 2}, true, "MysteryBox", boxes);
    auto* info = b->AddComponent<MysteryBoxInfo>();
    info->rewardamount = 1500;
    info->money = true;
    collector = car->AddComponent<MysteryBox>();
    collector->box = boxes;
    collector->MysteryBoxPanel = Panel("BoxPanel");
    collector->RewardText = Label("BoxReward");
    collector->moneyImage = Panel("MoneyImage");
    collector->goldImage = Panel("GoldImage");
    Frames(2);
  }
  // Four seconds of part throttle carry the car from rest through the box. Only the gas is
  // released afterwards, so the car rolls on and the trigger is really passed, not just touched.
  void DriveIntoBox() {
    controller->gasInput = 0.6f;
    Seconds(4);
    controller->gasInput = 0;
  }
  GameObject* boxes = nullptr;
  MysteryBox* collector = nullptr;
};

// The collected flag is saved under the box's name plus a map suffix, so Box1Day and Box1Night are
// separate. Taking the box by day must not remove the box of the same name at night.
TEST_F(MysteryBoxTest, DrivenIntoPaysOnceAndStaysGoneOnThatMapOnly) {
  Make(challenges::kDayCity, "FreeDrive");
  DriveIntoBox();
  EXPECT_EQ(secure().GetInt(keys::kMoney), 1500);
  EXPECT_EQ(secure().GetInt(keys::kMysteryBoxMission), 1);
  EXPECT_EQ(secure().GetInt("Box1Day"), 1);
  EXPECT_EQ(secure().GetInt("Box1Night"), 0);
  EXPECT_EQ(collector->RewardText->text, "+1,500");
  EXPECT_FALSE(boxes->GetChild(0)->activeSelf());
  // The reward panel closes by itself; three seconds are enough for it to be gone.
  Seconds(3);
  EXPECT_FALSE(collector->MysteryBoxPanel->activeSelf());

  // Clears the day city, with a frame in between, before the same object names are built again.
  // The saved values outlive the scene, which is why the second reward brings the money to 3000.
  for (GameObject* root : engine.Roots()) engine.Destroy(root);
  Frames(1);
  Make(challenges::kNightCity, "FreeDriveNight");
  EXPECT_TRUE(boxes->GetChild(0)->activeSelf());  // the night city's box of that name is still there
  DriveIntoBox();
  EXPECT_EQ(secure().GetInt(keys::kMoney), 3000);
  EXPECT_EQ(secure().GetInt("Box1Night"), 1);
}

// The first half has only the saved flag and no driving: the box must be hidden on load. The
// second half uses the night city, where the day flag does not apply, so the box is present and
// the mode alone must stop the payment.
TEST_F(MysteryBoxTest, CollectedBoxHidesOnTheNextLoadAndLevelModesPayNothing) {
  secure().SetInt("Box1Day", 1);
  Make(challenges::kDayCity, "FreeDrive");
  EXPECT_FALSE(boxes->GetChild(0)->activeSelf());
  for (GameObject* root : engine.Roots()) engine.Destroy(root);
  Frames(1);
  Make(challenges::kNightCity, "ParkingNight");
  DriveIntoBox();
  EXPECT_EQ(secure().GetInt(keys::kMoney), 0);
  EXPECT_TRUE(boxes->GetChild(0)->activeSelf());
}

// ---- spawn points, traffic --------------------------------------------------------

class TrafficTest : public ChallengeFixture {
 protected:
  // A straight two-way road of `points` waypoints 20 m apart; the +z lane ends at the
  // last point (no successor).
  GameObject* Lanes(int points) {
    // The waypoints are children in driving order, so child 0 is the start of the lane. Six points
    // end at z = 100.
    GameObject* lanes = engine.CreateObject("Lanes");
    std::vector<TrafficWaypoint*> lane;
    for (int i = 0; i < points; ++i) {
      GameObject* w = engine.CreateObject("W" + std::to_string(i), lanes);
      w->transform().set_position({3, 0, 20.f * static_cast<float>(i)});
      lane.push_back(w->AddComponent<TrafficWaypoint>());
    }
    // Linking needs a second pass because each point refers to the one after it. Stopping at i + 1
    // < points leaves the last point without a successor, which is what makes a car wait there.
    for (int i = 0; i + 1 < points; ++i)
      lane[static_cast<size_t>(i)]->next = {lane[static_cast<size_t>(i + 1)]->gameObject()};
    return lanes;
  }
  // Save the traffic switch before calling this: the controller takes its first state from it, and
  // a saved 0 turns the toggle off and the traffic system inactive.
  TrafficController* Controller(int city, GameObject* system) {
    auto* t = engine.CreateObject("TrafficController")->AddComponent<TrafficController>();
    t->trafficSystem = system;
    t->RoadMark = engine.CreateObject("RoadMark");
    t->on = engine.CreateObject("TrafficToggle")->AddComponent<Toggle>();
    (void)city;
    return t;
  }
};

TEST_F(TrafficTest, DayTrafficOffLeavesNoTrafficCarEvenOneLoadedBefore) {
  MakeCity(challenges::kDayCity);
  GameObject* system = engine.CreateObject("TrafficSystem");
  auto* traffic = system->AddComponent<TrafficSystem>();
  traffic->lanes = Lanes(10);
  traffic->carCount = 3;
  traffic->loadCarsOnStart = true;
  // The cars must exist before the controller does, otherwise the test would only show that none
  // were spawned and not that loaded ones are removed.
  Frames(1);
  ASSERT_NE(engine.Find("CarContainer"), nullptr);
  EXPECT_EQ(engine.Find("CarContainer")->childCount(), 3);
  plain().SetInt(keys::kTrafficSystem, 0);
  auto* t = Controller(challenges::kDayCity, system);
  Frames(2);
  EXPECT_EQ(engine.Find("CarContainer"), nullptr);
  EXPECT_TRUE(engine.FindObjectsOfType<TrafficCar>(true).empty());
  EXPECT_FALSE(system->activeSelf());
  EXPECT_FALSE(t->on->isOn());
  t->on->set_isOn(true);  // the in-game switch brings it back
  // TrafficOn acts on the toggle's current value, so the value has to be set first.
  t->TrafficOn();
  Frames(1);
  ASSERT_NE(engine.Find("CarContainer"), nullptr);
  EXPECT_EQ(engine.Find("CarContainer")->childCount(), 3);
}

// Two phases: the lane is first blocked at z = 50 and then cleared. The car has to stop short of
// the obstacle, stay at x = 3, and later drive on to the last waypoint at z = 100.
TEST_F(TrafficTest, TrafficCarKeepsItsLaneSlowsBehindACarAndStopsAtTheEndOfTheLane) {
  MakeCity(challenges::kDayCity);
  GameObject* lanes = Lanes(6);
  GameObject* o = TrafficCar::Build(engine, "TrafficCar0", nullptr);
  auto* traffic = o->GetComponent<TrafficCar>();
  traffic->PlaceOn(lanes->GetChild(0)->GetComponent<TrafficWaypoint>());
  // Our car parked across the lane 50 m on.
  controller->Place({3, 0.05f, 50}, Quaternion::Euler(0, 90, 0));
  Seconds(20);
  // Takes 2.15 m, half of a 4.3 m car length, off the distance between centres. A gap above 0.5
  // therefore means the traffic car's centre stopped before z = 47.35.
  float gapToPlayer = 50 - 2.15f - o->transform().position().z;
  EXPECT_TRUE(traffic->blocked);
  EXPECT_LT(traffic->speed, 0.5f);
  EXPECT_GT(gapToPlayer, 0.5f) << "ran into the car in front";
  EXPECT_NEAR(o->transform().position().x, 3, 0.2f);
  controller->Place({-30, 0.05f, 0}, Quaternion::Identity());  // out of the way
  Seconds(30);
  EXPECT_NEAR(o->transform().position().z, 100, 2);  // waits at the end of its lane
  EXPECT_LT(traffic->speed, 0.1f);
  EXPECT_EQ(o->tag(), "collider");
}

TEST_F(TrafficTest, NightTrafficPoolingFillsTheRoadAndMovingAllToThePoolClearsIt) {
  MakeCity(challenges::kNightCity);
  GameObject* system = engine.CreateObject("AITrafficController");
  // Inactive while the lanes, car count, spawn interval and saved switch are filled in, so that
  // activating it starts with all of them in place.
  system->SetActive(false);
  auto* ai = system->AddComponent<AITrafficController>();
  ai->lanes = Lanes(12);
  ai->carCount = 4;
  ai->spawnInterval = 0.1f;
  plain().SetInt(keys::kTrafficSystem, 1);
  system->SetActive(true);
  auto* t = Controller(challenges::kNightCity, system);
  // Four cars at 0.1 s apart need roughly 0.4 s, so one second fills the road with time to spare.
  Seconds(1);
  EXPECT_EQ(ai->CarsOnRoad(), 4);
  t->on->set_isOn(false);
  t->TrafficOn();
  Frames(2);
  EXPECT_EQ(ai->CarsOnRoad(), 0);
  EXPECT_FALSE(ai->usePooling);
  plain().SetInt(keys::kTrafficSystem, 0);
}

// 300 rounds over three points give 100 expected picks each. The standard deviation is about 8, so
// a tolerance of 30 is wide for a uniform pick yet catches a clear bias, and the fixed seed makes
// the run repeatable.
TEST_F(TrafficTest, SpawnPointsArePickedUniformlyAndPlaceTheCar) {
  MakeCity(challenges::kDayCity);
  challenges::Random(engine).seed(7);
  std::vector<int> chosen(3, 0);
  for (int round = 0; round < 300; ++round) {
    GameObject* holder = engine.CreateObject("FreeDriveSpawnPoint");
    auto* picker = holder->AddComponent<FreeDriveSpawnPoint>();
    for (int i = 0; i < 3; ++i) {
      GameObject* p = engine.CreateObject("Spawn" + std::to_string(i), holder);
      p->SetActive(false);
      picker->spawnPoints.push_back(p);
    }
    // The picker is given its points before this first tick, so it chooses from the full list.
    engine.Tick(0.02f);
    for (int i = 0; i < 3; ++i)
      chosen[static_cast<size_t>(i)] += picker->spawnPoints[static_cast<size_t>(i)]->activeSelf() ? 1 : 0;
    engine.Destroy(holder);
  }
  for (int c : chosen) EXPECT_NEAR(c, 100, 30);
  GameObject* marker = engine.CreateObject("Marker");
  marker->transform().set_position({40, 0.05f, -20});
  marker->transform().set_eulerAngles({0, 90, 0});
  GameObject* place = engine.CreateObject("Place");
  // Kept inactive until the cars container and the marker are assigned, because the spawn needs
  // both when it starts.
  place->SetActive(false);
  auto* spawn = place->AddComponent<SpawnPoint>();
  spawn->cars = cars;
  spawn->spawnPoint = marker;
  place->SetActive(true);
  Frames(2);
  EXPECT_EQ(spawn->playerCar, car);
  EXPECT_NEAR(car->transform().position().x, 40, 0.1f);
  EXPECT_NEAR(car->transform().eulerAngles().y, 90, 1);
}

// ---- mini-map ---------------------------------------------------------------------

TEST_F(TrafficTest, MiniMapMarkerFollowsTheCarFlatAndTheFullScreenMapPauses) {
  MakeCity(challenges::kDayCity);
  secure().SetString(keys::kGameMode, "FreeDrive");
  secure().SetInt(keys::kSecureMap, 1);
  auto* map = engine.CreateObject("MiniMap")->AddComponent<MiniMap>();
  map->cars = cars;
  map->player = engine.CreateObject("PlayerMarker");
  // The order of these children matters: the arrow is child 0 and the map camera child 1, and the
  // texture check below reads child 1.
  engine.CreateObject("Arrow", map->player);
  engine.CreateObject("MapCamera", map->player)->AddComponent<Camera>();
  map->camera = Panel("Camera");
  map->cameraFullScreen = Panel("FullCamera");
  map->cameraFullScreen->transform().set_position({0, 300, 0});
  map->minimap = engine.CreateObject("Minimap");
  map->minimapFullScreen = Panel("MinimapFull");
  map->day = "DayMap";
  controller->Place({10, 0.05f, 5}, Quaternion::Euler(0, 45, 0));
  Frames(3);
  Vector3 r = map->player->transform().eulerAngles();
  EXPECT_NEAR(r.x, 90, 0.5f);
  EXPECT_NEAR(map->player->transform().position().x, 10, 0.1f);
  EXPECT_EQ(MiniMap::MarkerRotation(45).z, 135);
  // The marker's Euler angles read back ambiguously at x = 90, so the whole rotation is
  // checked as asked for: flat on the map, turned against the car.
  Quaternion got = map->player->transform().rotation(), want = Quaternion::Euler(90, 0, 135);
  float dot = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w;
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1.
  EXPECT_NEAR(std::fabs(dot), 1, 1e-4f) << r.x << " " << r.y << " " << r.z;
  EXPECT_EQ(map->player->GetChild(1)->GetComponent<Camera>()->targetTexture, "DayMap");
  map->OnClickedFullScreenButton();
  // Knocks the full-screen camera down to y = 10. One frame later its height must be 300 again,
  // whatever moved it.
  map->cameraFullScreen->transform().set_position({50, 10, 50});
  Frames(1);
  EXPECT_EQ(plain().GetInt(keys::kPause), 1);
  EXPECT_EQ(plain().GetInt(keys::kPlainMap), 1);
  EXPECT_EQ(secure().GetInt(keys::kSecureMap), 1);
  EXPECT_NEAR(map->cameraFullScreen->transform().position().y, 300, 0.01f);
  EXPECT_TRUE(map->minimapFullScreen->activeSelf());
  map->OnClickedBackButton();
  EXPECT_EQ(plain().GetInt(keys::kPause), 0);
  EXPECT_TRUE(map->minimap->activeSelf());
}

// ---- fitting the rules onto the cars --------------------------------------------

TEST_F(TrafficTest, CarRulesCopyThePrototypesOntoEveryCarAndItsFootprint) {
  MakeCity(challenges::kDayCity);
  GameObject* protos = engine.CreateObject("CarRulePrototypes");
  protos->SetActive(false);
  auto* crash = protos->AddComponent<CrashSystem>();
  crash->FailedCanvas = Panel("Failed");
  // The copy must keep this disabled state too; a copy that came up enabled would put the rule in
  // force on the car at once.
  crash->set_enabled(false);
  GameObject* footprintProtos = engine.CreateObject("FootprintPrototypes");
  footprintProtos->SetActive(false);
  footprintProtos->AddComponent<ParkingDetector>()->cars = cars;
  GameObject* fitter = engine.CreateObject("CarRules");
  fitter->SetActive(false);
  auto* rules = fitter->AddComponent<CarRules>();
  rules->cars = cars;
  rules->carRules = protos;
  rules->footprintRules = footprintProtos;
  // Activation does the fitting immediately: the checks below run without a single frame in
  // between.
  fitter->SetActive(true);
  auto* fitted = car->GetComponent<CrashSystem>();
  ASSERT_NE(fitted, nullptr);
  EXPECT_FALSE(fitted->enabled());
  EXPECT_EQ(fitted->FailedCanvas, crash->FailedCanvas);
  // The prototype has no controller set, so this reference must come from the car being fitted and
  // not from the copy.
  EXPECT_EQ(fitted->carController, controller);
  auto* detector = footprint->GetComponent<ParkingDetector>();
  ASSERT_NE(detector, nullptr);
  EXPECT_EQ(detector->cars, cars);
  EXPECT_EQ(detector->carController, controller);
}

}  // namespace
}  // namespace trelvona
