/*
 * Exercises the parking, parkour, crash and timer rules, first as plain function calls and then as
 * components in a small scene advanced by engine ticks. The slot rule is fed flags and speeds
 * directly, while the level tests build slots, attach a detector and let its frames do the work.
 * Scene tests follow one order: store the keys, build the level, attach the component, then tick.
 * Results are read back from labels, panels, car inputs, stored counters and sent events. Inputs
 * are often written straight into component fields, so a rule can be checked without driving.
 */
#include <gtest/gtest.h>

#include "game/challenges/challenge_rules.h"
#include "game/challenges/crash_system.h"
#include "game/challenges/parking_detector.h"
#include "game/challenges/parking_sensor.h"
#include "game/challenges/parking_slot_rule.h"
#include "game/challenges/timer.h"
#include "game/levels/parking_info.h"
#include "game/levels/parkour_info.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/material.h"
#include "platform/engine/ui/image.h"
#include "platform/haptics/haptics.h"
#include "tests/challenges/challenge_fixture.h"

namespace trelvona {
namespace {

using challenges::SlotStatus;

// ---- the slot rule on its own ---------------------------------------------------

struct SlotCase {
  const char* what;
  bool inside;
  // The only boundary flag that varies; the loop holds the other three at false.
  bool outside3;
  // Whether the slot is armed. With false, a car stopped inside in gear 1 still completes nothing.
  bool check;
  float kmh;
  // 1 is the one gear that completes a slot; the rows use 0 for being out of it.
  int gearDirection;
  bool completes;
  int status;  // after the step
  Color marker;
  // The hint goes with being stopped cleanly inside an armed slot, whatever the gear, so it is on
  // even in the row that completes.
  bool gearHint;
};

TEST(ParkingSlotRule, StatusMarkerAndHintPerSituation) {
  // Dark is for a car outside or a slot that is not armed, bright for a touched boundary, and
  // green for a car clear of the boundaries inside an armed slot, moving or not.
  const Color dark = Color::FromBytes(176, 77, 0), bright = Color::FromBytes(255, 111, 0),
              green = Color::FromBytes(0, 191, 0);
  // The first two rows pin the speed limit as inclusive: 1.0 km/h counts as stopped and completes,
  // 1.01 km/h asks the driver to slow down.
  const SlotCase cases[] = {
      {"stopped at exactly 1 km/h in gear 1", true, false, true, 1.0f, 1, true, SlotStatus::kNotParking, green, true},
      {"1.01 km/h is still moving", true, false, true, 1.01f, 1, false, SlotStatus::kSlowDownToPark, green, false},
      {"stopped but not in gear 1", true, false, true, 0, 0, false, SlotStatus::kNotParking, green, true},
      {"a boundary touched while stopped in gear 1", true, true, true, 0, 1, false, SlotStatus::kParkBetter, bright,
       false},
      {"just completed: not armed", true, false, false, 0, 1, false, SlotStatus::kSlowDownToPark, dark, false},
      {"outside the slot", false, false, false, 0, 1, false, SlotStatus::kNotParking, dark, false},
  };
  Engine engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool inside = c.inside, h1 = false, h2 = false, h3 = c.outside3, h4 = false, check = c.check;
    Material marker("slot");
    GameObject* hint = engine.CreateObject("GearImage");
    // Hidden beforehand, so a row that expects the hint can only pass if the step itself showed
    // it.
    hint->SetActive(false);
    GameObject* gearObject = engine.CreateObject("Gear");
    auto* gear = gearObject->AddComponent<GearSelector>();
    gear->direction = c.gearDirection;
    int status = SlotStatus::kNotParking;
    // The step reports through two channels: the return value says whether the slot was completed,
    // and the last argument receives the new status.
    bool done = challenges::StepSlot({inside, h1, h2, h3, h4}, {check, false, &marker, hint, c.kmh, gear}, status);
    EXPECT_EQ(done, c.completes);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(marker.color().SameBytes(c.marker));
    EXPECT_EQ(hint->activeSelf(), c.gearHint);
  }
}

// One collider carries both a boundary name and the inside tag, which shows that the two tests are
// independent: a single contact sets both flags.
TEST(ParkingSlotRule, BoundaryNamesAreTestedInOrderAndInsideByTag) {
  Engine engine;
  bool inside = false, h1 = false, h2 = false, h3 = false, h4 = false;
  GameObject* o = engine.CreateObject("Outside3");
  o->set_tag("Inside");
  auto* c = o->AddComponent<BoxCollider>();
  // The contact writes through the braces into the test's own locals. The last argument is true on
  // entering and false on leaving, so the second call has to clear exactly what the first one set.
  challenges::SlotContact({inside, h1, h2, h3, h4}, c, true);
  EXPECT_TRUE(h3);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(h1 || h2 || h4);
  challenges::SlotContact({inside, h1, h2, h3, h4}, c, false);
  EXPECT_FALSE(h3 || inside);
}

// Fractions are dropped, not rounded, and ClockText leaves out whole hours: 3725 s is 1 h 2 min 5
// s and reads 02:05, while 3600 s reads 00:00. MinutesSecondsText pads only the seconds, and
// GroupedText pads to two digits.
TEST(ChallengeTexts, ClocksAndGroupedNumbers) {
  EXPECT_EQ(challenges::ClockText(59.6f), "00:59");
  EXPECT_EQ(challenges::ClockText(3725), "02:05");
  EXPECT_EQ(challenges::ClockText(125.5f), "02:05");
  EXPECT_EQ(challenges::ClockText(3600), "00:00");
  EXPECT_EQ(challenges::MinutesSecondsText(75.5f), "1:15");
  EXPECT_EQ(challenges::MinutesSecondsText(5), "0:05");
  EXPECT_EQ(challenges::GroupedText(5), "05");
  EXPECT_EQ(challenges::GroupedText(2500), "2,500");
  EXPECT_EQ(challenges::GroupedText(1234567), "1,234,567");
}

// ---- the detector in a level ------------------------------------------------------

class ParkingLevelTest : public ChallengeFixture {
 protected:
  // A parking level container with `levels` levels of `slots` slots each, slot k of a
  // level placed 30 m apart along +z and only slot 0 shown.
  void MakeLevels(int city, int levels, int slots) {
    MakeCity(city);
    parkingLevels = engine.CreateObject("ParkingLevels");
    for (int l = 0; l < levels; ++l) {
      GameObject* level = engine.CreateObject("Level" + std::to_string(l), parkingLevels);
      auto* info = level->AddComponent<ParkingInfo>();
      for (int k = 0; k < slots; ++k) {
        // Slots 0, 1 and 2 land at z 16, 46 and 76. A slot reaches about 5 m either way from its
        // centre, so neighbours never overlap.
        GameObject* slot = MakeSlot(level, "Slot" + std::to_string(k), 16.f + 30.f * static_cast<float>(k));
        slot->SetActive(k == 0);
        info->parkingArea.push_back(slot);
      }
    }
    success = Panel("SuccesfulCanvas");
    counter = Label("Counter");
    clock = Label("Clock");
    hint = Panel("GearImage");
    marker = engine.GetOrCreateMaterial("ParkingArea");
    // Present so that a test can see the win switch it off.
    sensor = car->AddComponent<ParkingSensor>();
  }
  // An "Inside" volume with four boundary triggers around it.
  GameObject* MakeSlot(GameObject* level, const std::string& name, float z) {
    GameObject* slot = engine.CreateObject(name, level);
    slot->transform().set_position({0, 0, z});
    // The inside volume is 3.4 by 7.5 m. The inner faces of the boundaries lie 4.9 m ahead and
    // behind and 2.1 m to each side, which leaves a margin between being inside and touching an
    // edge. The boundaries have no special tag because the rule knows them by name.
    Box("Inside", {0, 0.8f, z}, {3.4f, 2, 7.5f}, true, "Inside", slot);
    Box("Outside1", {0, 0.8f, z + 5.f}, {4, 2, 0.2f}, true, "Untagged", slot);
    Box("Outside2", {0, 0.8f, z - 5.f}, {4, 2, 0.2f}, true, "Untagged", slot);
    Box("Outside3", {2.2f, 0.8f, z}, {0.2f, 2, 10}, true, "Untagged", slot);
    Box("Outside4", {-2.2f, 0.8f, z}, {0.2f, 2, 10}, true, "Untagged", slot);
    return slot;
  }
  // Call it after MakeLevels, whose pointers it copies. It runs no frame, so a test can still fill
  // in more fields before the detector first updates.
  ParkingDetector* Detector() {
    auto* d = footprint->AddComponent<ParkingDetector>();
    d->parkingArea = marker;
    d->carController = controller;
    d->gear = gear;
    d->currentParkingAreaText = counter;
    d->text = clock;
    d->SuccesfulCanvas = success;
    d->GearImage = hint;
    d->parkingLevels = parkingLevels;
    d->cars = cars;
    return d;
  }
  // Completes the current slot without driving: the footprint reported inside, stopped.
  void ParkHere(ParkingDetector* d) {
    // Relies on the car standing still, as speed is not faked. The first frame completes the slot;
    // the second shows the detector a car out of gear 1 and out of the slot, so the next call
    // starts from a neutral state.
    d->isInside = true;
    gear->direction = 1;
    Frames(1);
    gear->direction = 0;
    d->isInside = false;
    Frames(1);
  }

  // This and the fields below are null until MakeLevels fills them. A test that rebuilds its scene
  // calls MakeLevels again, which replaces the pointers to destroyed objects.
  GameObject* parkingLevels = nullptr;
  GameObject* success = nullptr;
  GameObject* hint = nullptr;
  Text* counter = nullptr;
  Text* clock = nullptr;
  Material* marker = nullptr;
  ParkingSensor* sensor = nullptr;
};

// The one detector test that gets isInside from real trigger contacts; the others set the flag by
// hand.
TEST_F(ParkingLevelTest, CarDrivenIntoTheSlotAndStoppedCompletesWithTheGearAtOne) {
  MakeLevels(challenges::kDayCity, 1, 1);
  secure().SetString(keys::kGameMode, "Parking");
  auto* d = Detector();
  Frames(1);
  EXPECT_EQ(counter->text, "0/1");
  DriveAndStop(15, 14);
  // The slot is centred at z 16 and its inside volume runs from 12.25 to 19.75, which is the range
  // to compare with the printed position.
  ASSERT_TRUE(d->isInside) << "stopped at z " << car->transform().position().z;
  EXPECT_FALSE(d->isHittingAll);
  // Parked but not yet won: the hint and the green marker ask for gear 1, and the panel stays
  // closed until the gear changes.
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_TRUE(marker->color().SameBytes(Color::FromBytes(0, 191, 0)));
  EXPECT_FALSE(success->activeSelf());
  gear->direction = 1;
  Frames(1);
  EXPECT_EQ(d->parkingStatus, ParkingDetector::ParkingStatus::ParkingCompleted);
  EXPECT_EQ(counter->text, "1/1");
  EXPECT_TRUE(success->activeSelf());
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_EQ(controller->brakeInput, 1);
  EXPECT_FALSE(sensor->enabled());
  // Level index 0 equalled the stored counter of 0, so the win moved the counter on to 1.
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelNum), 1);
  EXPECT_TRUE(SentEvent("Parking Level Completed:1"));
  EXPECT_EQ(InterstitialShows(), 0);  // index 0 is even
  ASSERT_FALSE(haptics.Calls().empty());
}

TEST_F(ParkingLevelTest, ThreeSlotsCountUpAndOnlyTheLastOpensThePanel) {
  MakeLevels(challenges::kDayCity, 1, 3);
  auto* d = Detector();
  Frames(1);
  EXPECT_EQ(counter->text, "0/3");
  for (int k = 1; k <= 3; ++k) {
    ParkHere(d);
    EXPECT_EQ(counter->text, std::to_string(k) + "/3");
    EXPECT_EQ(success->activeSelf(), k == 3);
    if (k < 3) {
      // After the first slot, k is 1: slot 0 is hidden and slot 1 takes its place.
      EXPECT_FALSE(d->parkingAreaLevel[static_cast<size_t>(k - 1)]->activeSelf());
      EXPECT_TRUE(d->parkingAreaLevel[static_cast<size_t>(k)]->activeSelf());
      // The status has to fall back after each slot but the last, or the next one could not be
      // told from a finished one.
      EXPECT_EQ(d->parkingStatus, ParkingDetector::ParkingStatus::NotParking);
    }
  }
  EXPECT_FALSE(d->playing);
}

struct UnlockCase {
  int city;
  // Index of the level being played, counted from 0.
  int levelId;
  // Stored count of unlocked progress; a win advances it only when it equals levelId.
  int levelNum;
  int numAfter;
  const char* event;  // "" for none
  // One is expected only when the win advances the counter and the level index is odd.
  int interstitials;
};

// A win from a stored level index and unlock counter.
class UnlockTest : public ParkingLevelTest {
 protected:
  // A fresh scene, with the family's keys stored as the case says.
  void Begin(const UnlockCase& c, std::string_view family) {
    for (GameObject* root : engine.Roots()) engine.Destroy(root);
    Frames(1);
    // Shows are compared as a total, so each row has to start from zero.
    hand.interstitialShows = 0;
    // Stored before the level and the detector exist, so the detector finds them from its first
    // frame on.
    secure().SetInt(keys::LevelID(family), c.levelId);
    secure().SetInt(keys::LevelNum(family), c.levelNum);
    // The event log runs on across rows, so later checks compare against this mark instead of an
    // absolute count.
    eventsBefore = EventTexts().size();
  }
  // The counter, the progression event and the interstitials the win left behind.
  void ExpectAdvance(const UnlockCase& c, std::string_view family) {
    EXPECT_EQ(secure().GetInt(keys::LevelNum(family)), c.numAfter);
    auto texts = EventTexts();
    if (*c.event) {
      // An assertion rather than an expectation, because back() on an empty list would be
      // undefined. On failure it leaves only this helper, and the loop over the cases goes on.
      ASSERT_EQ(texts.size(), eventsBefore + 1);
      EXPECT_EQ(texts.back(), c.event);
    } else {
      EXPECT_EQ(texts.size(), eventsBefore);
    }
    EXPECT_EQ(InterstitialShows(), c.interstitials);
  }
  size_t eventsBefore = 0;
};

// Index 3 with counter 3 gives counter 4, an event numbered 4 (index plus one) and an
// interstitial, as 3 is odd. Index 2 with counter 5 replays an old level and changes nothing.
TEST_F(UnlockTest, UnlockCounterEventAndInterstitialOnlyForTheFurthestLevel) {
  const UnlockCase cases[] = {
      {challenges::kDayCity, 2, 5, 5, "", 0},
      {challenges::kDayCity, 3, 3, 4, "Parking Level Completed:4", 1},
      {challenges::kDayCity, 4, 4, 5, "Parking Level Completed:5", 0},
      {challenges::kNightCity, 1, 1, 2, "Parking Night Level Completed:2", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.city) + " index " + std::to_string(c.levelId));
    std::string_view family = c.city == challenges::kNightCity ? keys::kParkingNight : keys::kParking;
    Begin(c, family);
    // Six levels cover the highest index in the table, and one slot each lets a single ParkHere
    // win.
    MakeLevels(c.city, 6, 1);
    auto* d = Detector();
    Frames(1);
    ParkHere(d);
    EXPECT_TRUE(success->activeSelf());
    ExpectAdvance(c, family);
  }
}

// Parkour levels list slots too, but only the first is played: parking in it wins at once,
// on the parkour panel, with the parkour counters and events.
TEST_F(UnlockTest, ParkourWinsOnItsFirstSlotWithItsOwnPanelCounterAndEvent) {
  const UnlockCase cases[] = {
      {challenges::kDayCity, 0, 0, 1, "Parkour Level Completed:1", 0},
      {challenges::kDayCity, 3, 3, 4, "Parkour Level Completed:4", 1},
      {challenges::kDayCity, 1, 4, 4, "", 0},
      {challenges::kNightCity, 5, 5, 6, "Parkour Night Level Completed:6", 1},
      {challenges::kNightCity, 2, 2, 3, "Parkour Night Level Completed:3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.city) + " index " + std::to_string(c.levelId));
    std::string_view family = c.city == challenges::kNightCity ? keys::kParkourNight : keys::kParkour;
    Begin(c, family);
    // With no levels this still creates the shared panel, labels, marker and sensor that Detector
    // needs.
    MakeLevels(c.city, 0, 0);
    parkingLevels->SetActive(false);  // as in a parkour level, whose mode root alone is on
    GameObject* parkourLevels = engine.CreateObject("ParkourLevels");
    for (int l = 0; l < 6; ++l) {
      GameObject* level = engine.CreateObject("Level" + std::to_string(l), parkourLevels);
      auto* info = level->AddComponent<ParkourInfo>();
      info->parkingArea = {MakeSlot(level, "Slot1", 16), MakeSlot(level, "Slot2", 46)};
    }
    auto* d = Detector();
    // Assigned after Detector but before the first frame, while the detector has not yet chosen
    // its level.
    d->parkourLevels = parkourLevels;
    d->ParkourModeSuccesfulCanvas = Panel("ParkourCompleted");
    Frames(1);
    EXPECT_EQ(d->parkingAreaCount, 1);
    // The stored index picks the level, and the first child of that level is its first slot.
    EXPECT_EQ(d->parkingAreaLevel.front(), parkourLevels->GetChild(c.levelId)->GetChild(0));
    ParkHere(d);
    EXPECT_TRUE(d->ParkourModeSuccesfulCanvas->activeSelf());
    EXPECT_FALSE(success->activeSelf());
    EXPECT_EQ(counter->text, "1/1");
    EXPECT_EQ(controller->brakeInput, 1);
    // A parkour win must leave the counter of the parking family alone.
    EXPECT_EQ(secure().GetInt(keys::kParkingLevelNum), 0);
    ExpectAdvance(c, family);
  }
}

// 59.6 s shows as 00:59. Five more seconds would carry a running clock past a minute, yet the text
// stays, even though the second slot is still open.
TEST_F(ParkingLevelTest, ElapsedTimeStopsAtTheFirstCompletedSlot) {
  MakeLevels(challenges::kDayCity, 1, 2);
  auto* d = Detector();
  Seconds(59.6f);
  EXPECT_EQ(clock->text, "00:59");
  ParkHere(d);
  Seconds(5);
  EXPECT_EQ(clock->text, "00:59");
}

// ---- sensors --------------------------------------------------------------------

class ParkingSensorTest : public ChallengeFixture {
 protected:
  void SetUp() override {
    ChallengeFixture::SetUp();
    MakeCity(challenges::kDayCity);
    Frames(50);  // settle on the wheels
    sensor = car->AddComponent<ParkingSensor>();
    sensor->cars = cars;
    sensor->ParkingSensorUI = Panel("SensorUI");
    sensor->Sound = engine.CreateObject("Beep");
    // Looping keeps isPlaying true for as long as the sensor wants the sound, however short the
    // clip.
    sensor->Sound->AddComponent<AudioSource>()->loop = true;
    // Only the centre segments at the front and rear get an image.
    for (Ref<GameObject>* seg : {&sensor->frontCenterGreen, &sensor->frontCenterYellow, &sensor->frontCenterRed,
                                 &sensor->rearCenterGreen, &sensor->rearCenterYellow, &sensor->rearCenterRed}) {
      *seg = engine.CreateObject("Segment");
      (*seg)->AddComponent<Image>();
    }
  }
  Color SegmentColour(GameObject* seg) { return seg->GetComponent<Image>()->color; }

  ParkingSensor* sensor = nullptr;
  // Added to a gap measured from the bumper to get a ray length: a gap of 0.3 m is a ray of 2.45
  // m.
  static constexpr float kHalfLength = 2.15f;  // rays start at the car's centre
};

TEST_F(ParkingSensorTest, WallAheadOfTheBumperLightsBandsAndRaisesThePitch) {
  // Measured from the car's centre, the limits are 2.65, 3.15 and 4.15 m. The gaps of 1.5, 0.8 and
  // 0.3 m give rays of 3.65, 2.95 and 2.45 m, one in each band.
  sensor->maxRed = kHalfLength + 0.5f;
  sensor->maxYellow = kHalfLength + 1.0f;
  sensor->maxGreen = kHalfLength + 2.0f;
  Frames(1);
  const float z0 = car->transform().position().z;
  struct Band {
    float gap;
    GameObject* lit;
    bool red, yellow, green;
    float pitch;
  };
  const Band bands[] = {{1.5f, sensor->frontCenterGreen, false, false, true, 0.7f},
                        {0.8f, sensor->frontCenterYellow, false, true, false, 1.0f},
                        {0.3f, sensor->frontCenterRed, true, false, false, 1.5f}};
  GameObject* wall = nullptr;
  for (const auto& b : bands) {
    SCOPED_TRACE(b.gap);
    if (wall) engine.Destroy(wall);
    // The extra 0.1 m is half the wall's thickness, so the gap runs to its near face. The tag
    // matters: the sensor ignores untagged obstacles.
    wall = Box("Wall", {0, 1, z0 + kHalfLength + b.gap + 0.1f}, {6, 2, 0.2f}, false, "collider");
    Frames(3);
    EXPECT_EQ(sensor->red, b.red);
    EXPECT_EQ(sensor->yellow, b.yellow);
    EXPECT_EQ(sensor->green, b.green);
    // Grey 200 is the unlit colour; the test asks only that the segment has left it.
    EXPECT_TRUE(SegmentColour(b.lit) != Color::FromBytes(200, 200, 200));
    EXPECT_FLOAT_EQ(sensor->sensorSound->pitch, b.pitch);
    EXPECT_TRUE(sensor->sensorSound->isPlaying());
    EXPECT_TRUE(sensor->ParkingSensorUI->activeSelf());
  }
}

TEST_F(ParkingSensorTest, UntaggedObstacleNeverLightsAndSpeedAboveFifteenHidesAll) {
  sensor->maxRed = 0.5f;
  sensor->maxYellow = 1.0f;
  // The wide green range takes in both the crate and the later wall, so the tag alone decides
  // which of them lights a segment.
  sensor->maxGreen = 20;
  Box("Crate", {0, 1, 10}, {6, 2, 0.2f}, false, "Untagged");
  Frames(2);
  EXPECT_FALSE(sensor->green || sensor->yellow || sensor->red);
  EXPECT_FALSE(sensor->sensorSound->isPlaying());
  Box("Wall", {0, 1, -12}, {6, 2, 0.2f}, false, "collider");
  Frames(2);
  EXPECT_TRUE(sensor->green4);
  controller->gasInput = 1;
  // Gives up after 400 ticks, 8 s of game time, so a car that never gets fast enough fails the
  // checks below instead of hanging the test.
  for (int i = 0; i < 400 && controller->speed() <= ParkingSensor::kHideAboveKmh; ++i) engine.Tick(0.02f);
  Frames(1);
  EXPECT_FALSE(sensor->ParkingSensorUI->activeSelf());
  EXPECT_FALSE(sensor->green4);
  EXPECT_FALSE(sensor->sensorSound->isPlaying());
}

// ---- crash rule -----------------------------------------------------------------

class CrashTest : public ChallengeFixture {
 protected:
  void SetUp() override {
    ChallengeFixture::SetUp();
    MakeCity(challenges::kDayCity);
    crash = car->AddComponent<CrashSystem>();
    crash->FailedCanvas = Panel("FailedCanvas");
    crash->crashCountText = Label("CrashCount");
    crash->carController = controller;
    // This stored counter is the number that the failure event reports.
    secure().SetInt(keys::kParkingLevelNum, 6);
  }
  CrashSystem* crash = nullptr;
};

TEST_F(CrashTest, ThreeRealCrashesIntoAColliderWallFailTheParkingLevel) {
  secure().SetString(keys::kGameMode, "Parking");
  // Waits out the opening half second, whose hits are dropped, before a crash can matter.
  Seconds(1);
  EXPECT_EQ(crash->crashCountText->text, "0/3");
  Box("Wall", {0, 1, 12}, {10, 2, 0.4f}, false, "collider");
  // Into the wall, back off, again: a bounce may touch the wall twice, and each new
  // contact is a crash.
  for (int run = 0; run < 6 && crash->crashCount < 3; ++run) {
    int before = crash->crashCount;
    gear->direction = GearSelector::kDrive;
    controller->brakeInput = 0;
    controller->gasInput = 0.4f;
    // Stops at the first new contact or after 600 ticks, which is 12 s.
    for (int frames = 0; crash->crashCount == before && frames < 600; ++frames) engine.Tick(0.02f);
    ASSERT_GT(crash->crashCount, before) << "run " << run << " never reached the wall";
    EXPECT_EQ(crash->FailedCanvas->activeSelf(), crash->crashCount >= 3);
    // The count may pass three when a bounce adds a contact, but the label is capped at 3/3.
    EXPECT_EQ(crash->crashCountText->text, std::to_string(std::min(crash->crashCount, 3)) + "/3");
    gear->direction = GearSelector::kReverse;  // the car follows the on-screen selector
    // The throttle is still at 0.4 here, so the car backs away from the wall before the brake
    // stops it for the next run.
    Seconds(1.5f);
    controller->gasInput = 0;
    controller->brakeInput = 1;
    Seconds(1);
  }
  EXPECT_EQ(crash->crashCountText->text, "3/3");
  EXPECT_TRUE(crash->FailedCanvas->activeSelf());
  EXPECT_EQ(controller->brakeInput, 1);
  EXPECT_EQ(controller->gasInput, 0);
  EXPECT_TRUE(SentEvent("Parking Level Failed:6"));
}

TEST_F(CrashTest, HitsOfTheFirstHalfSecondAreForgottenAndOtherTagsNeverCount) {
  secure().SetString(keys::kGameMode, "ParkingNight");
  // Far enough away that the car never touches it; the contacts come only from the calls below.
  GameObject* wall = Box("Wall", {0, 1, 30}, {10, 2, 0.4f}, false, "collider");
  GameObject* bush = Box("Bush", {5, 1, 30}, {1, 2, 1}, false, "Untagged");
  Collider* body = car->GetComponent<BoxCollider>();
  Frames(2);
  engine.DeliverCollision(body, wall->GetComponent<Collider>());
  engine.DeliverCollision(body, wall->GetComponent<Collider>());
  Frames(1);
  // Early hits are counted at first and wiped once the half second is over, which is why the count
  // is 2 here and the label reads 0/3 later.
  EXPECT_EQ(crash->crashCount, 2);
  Seconds(0.6f);
  EXPECT_EQ(crash->crashCountText->text, "0/3");
  engine.DeliverCollision(body, bush->GetComponent<Collider>());
  Frames(1);
  EXPECT_EQ(crash->crashCount, 0);
}

TEST_F(CrashTest, ParkourCollisionsNeverCount) {
  secure().SetString(keys::kGameMode, "Parkour");
  GameObject* wall = Box("Wall", {0, 1, 30}, {10, 2, 0.4f}, false, "collider");
  // The opening grace period is over by now, so a count of zero can only be due to the mode. Four
  // hits would exceed the limit of three.
  Seconds(1);
  for (int i = 0; i < 4; ++i) engine.DeliverCollision(car->GetComponent<BoxCollider>(), wall->GetComponent<Collider>());
  Frames(1);
  EXPECT_EQ(crash->crashCount, 0);
  EXPECT_FALSE(crash->FailedCanvas->activeSelf());
}

TEST(TimerTest, RunsStopsAndShowsMinutesOfTheHour) {
  Engine engine;
  GameObject* o = engine.CreateObject("Timer");
  auto* label = o->AddComponent<Text>();
  auto* timer = o->AddComponent<Timer>();
  // A step of 0.25 is exact in binary, so 502 ticks add up to 125.5 s without drift.
  for (int i = 0; i < 502; ++i) engine.Tick(0.25f);  // 125.5 s
  EXPECT_EQ(label->text, "02:05");
  timer->ClicklStop();
  engine.Tick(10);
  EXPECT_EQ(label->text, "02:05");
  timer->ClicklPlay();
  // 3599.9 plus 0.2 passes the full hour, where the minutes wrap to 00.
  timer->theTime = 3599.9f;
  engine.Tick(0.2f);
  EXPECT_EQ(label->text, "00:00");
}

}  // namespace
}  // namespace trelvona
