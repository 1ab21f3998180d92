/*
 * Builds a menu of level buttons, stores unlock counters and checks which buttons open, what they
 * show and what a press writes before the city loads. LevelManager refreshes the buttons of its
 * families, while the parking day list works on its own through LevelController. Buttons only
 * follow a changed counter after a refresh, so tests write the keys first and then call RefreshAll
 * or activate the list. The last two tests need no menu logic: one orders levels by difficulty,
 * the other checks the scroll arithmetic.
 */
#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/levels/level.h"
#include "game/levels/level_controller.h"
#include "game/levels/level_manager.h"
#include "game/levels/level_row.h"
#include "game/levels/parking_levels_sort.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "tests/levels/levels_fixture.h"

namespace trelvona {
namespace {

using LevelType = LevelManager::LevelType;

// A menu with a level list of four buttons per family, and one parking day list.
class LevelSelectTest : public LevelsFixture {
 protected:
  // The builder has to be registered before the load, and the manager exists only after it. The
  // kept pointer belongs to that menu scene, so it can't be used once a city has replaced it.
  void SetUp() override {
    LevelsFixture::SetUp();
    loader = AddLoader();
    scenes[0] = [this](Engine& e, auto& roots) { BuildMenu(e, roots); };
    Load(0);
    manager = LevelManager::Instance(engine);
    ASSERT_NE(manager, nullptr);
  }

  void BuildMenu(Engine& e, std::vector<std::unique_ptr<GameObject>>& roots) {
    GameObject* managerObject = Child(roots, e, "LevelManager");
    auto* m = managerObject->AddComponent<LevelManager>();
    // Casting the counter to the enum relies on the families being numbered from 0 without gaps.
    for (int t = 0; t < LevelManager::kLevelTypeCount; ++t) {
      auto type = static_cast<LevelType>(t);
      std::string family(*LevelManager::FamilyName(type));
      GameObject* parent = Child(roots, e, family + "Buttons");
      for (int i = 0; i < 4; ++i) {
        GameObject* b = Child(roots, e, "Level" + std::to_string(i), parent);
        b->AddComponent<Button>();
        // "blank" matches neither sprite name, so an image that was never refreshed can be
        // recognised.
        b->AddComponent<Image>()->sprite = "blank";
        b->AddComponent<Level>()->levelType = type;
        Child(roots, e, "Label", b)->AddComponent<Text>();
      }
      // The sprite names contain the family, as in "onDrift" and "offDrift", so a mix-up between
      // two families fails the sprite check.
      SetObjectField(*m, type, parent, "on" + family, "off" + family);
    }
    // Stays hidden so that the list's opening logic, which resets the stored mode to "0", doesn't
    // run before a test activates it.
    GameObject* list = Child(roots, e, "ParkingList", nullptr, false);
    auto* controller = list->AddComponent<LevelController>();
    controller->unlockedImage = "open";
    controller->lockedImage = "shut";
    for (int i = 0; i < 5; ++i) {
      // These buttons are named with the bare index, since the list unlocks them by name.
      GameObject* b = Child(roots, e, std::to_string(i), list);
      controller->levelButtons.push_back(b->AddComponent<Button>());
      b->AddComponent<Image>();
    }
  }

  // Points the family's three manager fields at the container and two sprite names.
  static void SetObjectField(LevelManager& m, LevelType type, GameObject* parent, const std::string& on,
                             const std::string& off) {
    // Takes the fields by reference, so the assignments reach the manager itself whichever family
    // is chosen.
    auto set = [&](Ref<GameObject>& p, std::string& u, std::string& l) {
      p = parent;
      u = on;
      l = off;
    };
    switch (type) {
      case LevelType::Parking:
        return set(m.parkingLevelsParent, m.unlockedParkingLevelSprite, m.lockedParkingLevelSprite);
      case LevelType::Drift: return set(m.driftLevelsParent, m.unlockedDriftLevelSprite, m.lockedDriftLevelSprite);
      case LevelType::Checkpoint: return set(m.timeLevelsParent, m.unlockedTimeLevelSprite, m.lockedTimeLevelSprite);
      case LevelType::Parkour:
        return set(m.parkourLevelsParent, m.unlockedParkourLevelSprite, m.lockedParkourLevelSprite);
      case LevelType::ParkingNight:
        return set(m.parkingNightLevelsParent, m.unlockedParkingNightLevelSprite, m.lockedParkingNightLevelSprite);
      case LevelType::DriftNight:
        return set(m.driftNightLevelsParent, m.unlockedDriftNightLevelSprite, m.lockedDriftNightLevelSprite);
      case LevelType::CheckpointNight:
        return set(m.timeNightLevelsParent, m.unlockedTimeNightLevelSprite, m.lockedTimeNightLevelSprite);
      case LevelType::ParkourNight:
        return set(m.parkourNightLevelsParent, m.unlockedParkourNightLevelSprite, m.lockedParkourNightLevelSprite);
    }
  }

  // Runs the refreshes by name through the operations that the manager describes, which have to
  // exist under exactly these names. An empty string from invoke means success. Checkpoint levels
  // go by "Time" here.
  void RefreshAll() {
    for (const char* op : {"UpdateAllParkingLevels", "UpdateAllDriftLevels", "UpdateAllTimeLevels",
                           "UpdateAllParkourLevels", "UpdateAllParkingNightLevels", "UpdateAllDriftNightLevels",
                           "UpdateAllTimeNightLevels", "UpdateAllParkourNightLevels"}) {
      Fields f;
      f.target = manager;
      manager->Describe(f);
      ASSERT_EQ(f.FindOperation(op)->invoke({}, nullptr), "");
    }
  }

  GameObject* ButtonOf(LevelType type, int i) { return manager->ButtonsOf(type)->GetChild(i); }

  SceneLoader* loader = nullptr;
  LevelManager* manager = nullptr;
};

// Counters that were never written read as 0, and a level is open when its index is not above the
// counter, so only index 0 opens. Labels count from 1.
TEST_F(LevelSelectTest, FreshProfileOpensOnlyTheFirstLevelOfEveryFamily) {
  RefreshAll();
  for (int t = 0; t < LevelManager::kLevelTypeCount; ++t) {
    auto type = static_cast<LevelType>(t);
    std::string family(*LevelManager::FamilyName(type));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(family + " " + std::to_string(i));
      GameObject* b = ButtonOf(type, i);
      EXPECT_EQ(b->GetComponent<Button>()->interactable, i == 0);
      EXPECT_EQ(b->GetComponent<Image>()->sprite, (i == 0 ? "on" : "off") + family);
      EXPECT_EQ(b->FindChild("Label")->GetComponent<Text>()->text, std::to_string(i + 1));
      EXPECT_EQ(b->GetComponent<Level>()->levelIndex, i);
    }
  }
}

TEST_F(LevelSelectTest, ACounterOfOneOpensTheFirstTwoLevelsOfThatFamilyOnly) {
  secure().SetInt(keys::kParkingLevelNum, 1);
  RefreshAll();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ButtonOf(LevelType::Parking, i)->GetComponent<Button>()->interactable, i <= 1) << i;
  // The night family has its own counter, still 0, so its second level stays shut.
  EXPECT_FALSE(ButtonOf(LevelType::ParkingNight, 1)->GetComponent<Button>()->interactable);
}

TEST_F(LevelSelectTest, AFamilyOutsideTheEightIsNeverOpenAndKeepsItsSprite) {
  // With 5 stored, the level would be open if the unknown family were treated as Parking.
  secure().SetInt(keys::kParkingLevelNum, 5);
  auto* level = ButtonOf(LevelType::Parking, 0)->GetComponent<Level>();
  // Valid families run from 0 to 7, so 9 matches none of them.
  level->levelType = static_cast<LevelType>(9);
  level->GetComponent<Image>()->sprite = "blank";  // the button refreshed itself when it was made
  level->Set();
  EXPECT_FALSE(level->IsUnlocked());
  EXPECT_FALSE(level->GetComponent<Button>()->interactable);
  EXPECT_EQ(level->GetComponent<Image>()->sprite, "blank");
  // A press on a locked level has to write nothing, so no mode may be stored afterwards.
  level->OnClickLevel();
  EXPECT_FALSE(secure().HasKey(keys::kGameMode));
}

TEST_F(LevelSelectTest, PressingTheThirdNightParkingButtonHandsLevelTwoToTheNightCity) {
  RefreshAll();
  secure().SetInt(keys::kParkingNightLevelNum, 2);
  // Buttons keep the state of the last refresh, so the new counter needs another one. With a
  // counter of 2, indices 0 to 2 are open and the third button can be pressed.
  RefreshAll();
  GameObject* third = ButtonOf(LevelType::ParkingNight, 2);
  third->GetComponent<Level>()->OnClickLevel();
  EXPECT_EQ(secure().GetInt(keys::kParkingNightLevelID, -1), 2);
  EXPECT_EQ(secure().GetString(keys::kGameMode, ""), "ParkingNight");
  EXPECT_TRUE(loader->loadingCanvas->activeSelf());
  // Long enough for the loading screen to finish and the night city to become active.
  Run(6, kFrame);
  EXPECT_EQ(ActiveIndex(), 2);
}

TEST_F(LevelSelectTest, TheParkingDayListResetsTheModeAndUnlocksButtonsByName) {
  secure().SetString(keys::kGameMode, "Drift");
  secure().SetInt(keys::kParkingLevelNum, 3);
  // Activation and the frame after it run the list's opening logic, which reads the counter and
  // resets the mode.
  FindAny("/ParkingList")->SetActive(true);
  engine.Tick(kFrame);
  auto* list = FindAny("/ParkingList")->GetComponent<LevelController>();
  EXPECT_EQ(secure().GetString(keys::kGameMode, ""), "0");
  EXPECT_EQ(list->parking, 3);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Button* b = list->levelButtons[static_cast<size_t>(i)];
    // A counter of 3 opens buttons 0 to 3 and shuts the last. This list switches the button
    // component itself, where the manager's buttons change interactable.
    EXPECT_EQ(b->enabled(), i <= 3);
    EXPECT_EQ(b->GetComponent<Image>()->sprite, i <= 3 ? "open" : "shut");
  }
  list->LoadParkingLevel(2);
  EXPECT_EQ(secure().GetInt(keys::kParkingLevelID, -1), 2);
  EXPECT_EQ(secure().GetString(keys::kGameMode, ""), "Parking");
  EXPECT_FALSE(loader->loadingCanvas->activeSelf()) << "the day lists load without the loading screen";
  Run(0.2f, kFrame);
  EXPECT_EQ(ActiveIndex(), 1);
}

// The sort tool orders by difficulty keeping equal ones in order, then numbers them.
TEST_F(LevelSelectTest, SortingParkingLevelsIsStableByDifficultyAndNumbersThem) {
  GameObject* container = engine.CreateObject("ParkingLevels");
  auto* sort = container->AddComponent<ParkingLevelsSort>();
  const int difficulties[] = {3, 0, 3, 1, 0, 7};
  for (int i = 0; i < 6; ++i)
    engine.CreateObject("L" + std::to_string(i), container)->AddComponent<ParkingInfo>()->difficulty =
        static_cast<ParkingInfo::Difficulty>(difficulties[i]);
  // Has to run before sorting: it collects the children and their difficulties in the current
  // order.
  sort->GetLevels();
  ASSERT_EQ(sort->levels.size(), 6u);
  EXPECT_EQ(sort->levelsDifficultyList[0], ParkingInfo::Difficulty::Medium);
  // A copy of the original order, needed because sorting may rearrange the list it is compared
  // with.
  std::vector<ParkingInfo*> before(sort->levels.begin(), sort->levels.end());
  sort->SortLevels();
  // Positions in the original order. The two zeros were at 1 and 4, the 1 at 3, the threes at 0
  // and 2 and the 7 at 5; equal difficulties keep their order.
  const int order[] = {1, 4, 3, 0, 2, 5};
  const char* names[] = {"Tutorial", "Tutorial", "Easy", "Medium", "Medium", "Impossible"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(container->GetChild(i)->GetComponent<ParkingInfo>(), before[static_cast<size_t>(order[i])]) << i;
    EXPECT_EQ(container->GetChild(i)->name(), names[i]);
  }
  // Replaces the difficulty names with numbers from 1, so it belongs after the sort.
  sort->FinalizeLevels();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(container->GetChild(i)->name(), std::to_string(i + 1));
    EXPECT_EQ(container->GetChild(i)->GetComponent<ParkingInfo>()->levelNumber, i + 1);
  }
}

TEST(LevelRow, ScrollsTheFurthestUnlockedLevelIntoViewWithoutGapsAtTheEnds) {
  // A row 1000 wide with 100 of lead: ten buttons fit no more.
  struct Case {
    int index, count;
    float offset;
  };
  // For index 30 the right edge is at 100 + 31 * 100 = 3200, and 666.67 - 3200 = -2533.33. Index 2
  // would give 666.67 - 400 = 266.67, which is held at 0. Index 99 would give -9433.33, but the
  // row is 10100 wide, so it stops at 1000 - 10100 = -9100.
  const Case cases[] = {
      {0, 8, 0},             // all fit: the row stays put
      {2, 100, 0},           // near the start: no gap left of the lead
      {30, 100, -2533.33f},  // the button's right edge two thirds along the view
      {99, 100, -9100},      // the last: the row's end on the view's right edge
  };
  for (auto& c : cases)
    EXPECT_NEAR(LevelRow::ContentOffset(c.index, c.count, 100, 100, 1000), c.offset, 0.01f)
        << c.index << " of " << c.count;
}

}  // namespace
}  // namespace trelvona
