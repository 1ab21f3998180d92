/*
 * Builds mission entries and progress labels in code, seeds their counters in the secure store,
 * then reads back texts, colours, active flags and balances. Every entry AddMission makes hangs
 * under one shared parent, which is how the panel controller reaches all entries of a test.
 * Counters are written before the entry is added, because the first expectations see what it read
 * while starting; later counter changes are checked after CheckMission. Progress labels need no
 * entries and take their counters in one CheckProgress call.
 */
#include <gtest/gtest.h>

#include "game/core/profile_keys.h"
#include "game/levels/missions_controller.h"
#include "game/levels/missions_info.h"
#include "game/levels/progress.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "tests/levels/levels_fixture.h"

namespace trelvona {
namespace {

// A missions panel with the entries the test adds, and the progress panel.
class MissionsTest : public LevelsFixture {
 protected:
  // The counter name and target together name the object, so three entries on one counter stay
  // apart as Matte1, Matte3 and Matte5.
  MissionsInfo* AddMission(const std::string& counter, int target, bool money, bool gold, int reward) {
    GameObject* entry = engine.CreateObject(counter + std::to_string(target), missions);
    // Stays inactive until all references are set, so the component does not start with fields
    // still empty.
    entry->SetActive(false);
    auto* m = entry->AddComponent<MissionsInfo>();
    m->name = counter;
    m->amount = target;
    m->money = money;
    m->gold = gold;
    m->rewardAmount = reward;
    m->countText = engine.CreateObject("Count", entry)->AddComponent<Text>();
    GameObject* collect = engine.CreateObject("Collect", entry);
    m->collect = collect->AddComponent<Button>();
    // Presses reach Collect only through this listener. The captured pointer is borrowed, and the
    // button sits inside the same entry.
    m->collect->onClick.AddListener([m] { m->Collect(); });
    collect->AddComponent<Image>();
    // Child order matters: child 0 is the caption shown before collecting, child 1 the one shown
    // after. Both start black so that a change to white can be seen.
    engine.CreateObject("Caption0", collect)->AddComponent<Text>()->color = Color::FromBytes(0, 0, 0);
    engine.CreateObject("Caption1", collect)->AddComponent<Text>()->color = Color::FromBytes(0, 0, 0);
    collect->GetChild(1)->SetActive(false);
    m->moneyIcon = engine.CreateObject("MoneyIcon", entry);
    // Both icons start hidden, so an icon found active was switched on by the mission's own flag.
    m->moneyIcon->SetActive(false);
    m->moneyText = engine.CreateObject("MoneyText", entry)->AddComponent<Text>();
    m->goldIcon = engine.CreateObject("GoldIcon", entry);
    m->goldIcon->SetActive(false);
    m->goldText = engine.CreateObject("GoldText", entry)->AddComponent<Text>();
    // Both currencies write to the same text, so it ends up showing whichever was written last.
    m->moneyT = balance;
    m->goldT = balance;
    entry->SetActive(true);
    engine.Tick(kFrame);
    return m;
  }

  void SetUp() override {
    LevelsFixture::SetUp();
    missions = engine.CreateObject("Missions");
    balance = engine.CreateObject("Balance")->AddComponent<Text>();
  }

  static Color ImageColor(MissionsInfo* m) { return m->collect->GetComponent<Image>()->color; }
  // Needs both flags, so a false result does not tell which of the two is off.
  static bool Usable(MissionsInfo* m) { return m->collect->interactable && m->collect->enabled(); }

  GameObject* missions = nullptr;
  Text* balance = nullptr;
};

TEST_F(MissionsTest, AMissionOpensItsCollectButtonWhenTheCounterReachesTheTarget) {
  secure().SetInt(keys::kCarMission, 2);
  MissionsInfo* m = AddMission("CarMission", 3, true, false, 500);
  EXPECT_EQ(m->countText->text, "2/3");
  EXPECT_FALSE(Usable(m));
  EXPECT_TRUE(ImageColor(m).SameBytes(MissionsInfo::InProgressColor()));
  EXPECT_TRUE(m->moneyIcon->activeSelf());
  EXPECT_FALSE(m->goldIcon->activeSelf());
  EXPECT_EQ(m->moneyText->text, "500");

  // Called directly and not through the button, so the target check inside Collect is what refuses
  // the payment.
  m->Collect();
  EXPECT_EQ(secure().GetInt(keys::kMoney, 0), 0) << "not reached: collecting pays nothing";

  secure().SetInt(keys::kCarMission, 3);
  m->CheckMission();
  EXPECT_EQ(m->countText->text, "3/3");
  EXPECT_TRUE(Usable(m));
  EXPECT_TRUE(ImageColor(m).SameBytes(MissionsInfo::AmberColor()));
}

TEST_F(MissionsTest, CollectingPaysEveryFlaggedCurrencyOnceAndStaysCollected) {
  secure().SetInt(keys::kSpoiler, 5);
  secure().SetInt(keys::kMoney, 100);
  secure().SetInt(keys::kGold, 7);
  MissionsInfo* m = AddMission("Spoiler", 5, true, true, 40);
  // The full reward goes to each flagged currency, not a split: 100 + 40 = 140 money and 7 + 40 =
  // 47 gold.
  ASSERT_TRUE(m->collect->Press());
  EXPECT_EQ(secure().GetInt(keys::kMoney, 0), 140);
  EXPECT_EQ(secure().GetInt(keys::kGold, 0), 47);
  EXPECT_EQ(balance->text, "140") << "money is written last";
  EXPECT_EQ(secure().GetInt(keys::MissionCollected(5, "Spoiler"), 0), 1);
  EXPECT_FALSE(Usable(m));
  EXPECT_TRUE(ImageColor(m).SameBytes(MissionsInfo::GreenColor()));
  EXPECT_TRUE(m->collect->gameObject()->GetChild(1)->activeSelf());
  EXPECT_FALSE(m->collect->gameObject()->GetChild(0)->activeSelf());
  EXPECT_EQ(m->collect->gameObject()->GetChild(0)->GetComponent<Text>()->color, Color::White());

  secure().SetInt(keys::kSpoiler, 9);
  m->CheckMission();
  m->Collect();
  EXPECT_FALSE(Usable(m)) << "a grown counter does not reopen a collected mission";
  EXPECT_EQ(secure().GetInt(keys::kMoney, 0), 140);
}

TEST_F(MissionsTest, ThePanelPassPaintsCollectedAmberAndCollectableGreen) {
  // One counter at 3 yields all three states: target 1 is already collected, target 3 is just
  // reached, target 5 is still running.
  secure().SetInt(keys::kMatte, 3);
  secure().SetInt(keys::MissionCollected(1, "Matte"), 1);
  MissionsInfo* collected = AddMission("Matte", 1, true, false, 10);
  MissionsInfo* open = AddMission("Matte", 3, false, true, 2);
  MissionsInfo* running = AddMission("Matte", 5, true, false, 10);
  auto* controller = engine.CreateObject("Panel")->AddComponent<MissionsController>();
  controller->missionsObject = missions;
  // This pass uses the two colours the other way round from CheckMission, so whichever ran last
  // decides what an entry shows.
  controller->CheckMissions();
  EXPECT_TRUE(ImageColor(collected).SameBytes(MissionsInfo::AmberColor()));
  EXPECT_TRUE(ImageColor(open).SameBytes(MissionsInfo::GreenColor()));
  EXPECT_TRUE(Usable(open));
  EXPECT_TRUE(ImageColor(running).SameBytes(MissionsInfo::InProgressColor()));
  EXPECT_FALSE(Usable(running));
  EXPECT_EQ(controller->missionsInfo, running) << "the working copies hold the last entry";
  EXPECT_EQ(controller->amount, 5);
}

TEST_F(MissionsTest, ProgressLabelsAreTakenInSinglePrecisionAndRoundedUp) {
  struct Case {
    int counter;
    float perLevel;
    const char* label;
  };
  // The product is rounded up and not capped: 30 * 3.33 = 99.9 gives 100, while 15 * 6.67 = 100.05
  // gives 101.
  const Case cases[] = {{30, 3.33f, "%100"}, {15, 6.67f, "%101"}, {1, 6.67f, "%7"}, {0, 6.67f, "%0"}, {20, 5, "%100"}};
  for (const auto& c : cases) EXPECT_EQ(Progress::Label(c.counter, c.perLevel), c.label) << c.counter;

  GameObject* panel = engine.CreateObject("Progress");
  auto* progress = panel->AddComponent<Progress>();
  Ref<Text>* labels[] = {&progress->parking,        &progress->parkour,      &progress->timeTrial,
                         &progress->drift,          &progress->parkingNight, &progress->parkourNight,
                         &progress->timeTrialNight, &progress->driftNight};
  // All eight labels are filled before the single CheckProgress call, including those whose
  // counters stay unset; drift then reads as zero.
  for (auto* l : labels) *l = engine.CreateObject("L", panel)->AddComponent<Text>();
  secure().SetInt(keys::kParkingLevelNum, 42);
  secure().SetInt(keys::kParkourLevelNum, 30);
  secure().SetInt(keys::kCheckpointNightLevelNum, 15);
  secure().SetInt(keys::kDriftNightLevelNum, 1);
  secure().SetInt(keys::kParkingNightLevelNum, 7);
  progress->CheckProgress();
  EXPECT_EQ(progress->parking->text, "%42");
  EXPECT_EQ(progress->parkour->text, "%100");
  EXPECT_EQ(progress->timeTrialNight->text, "%101");
  EXPECT_EQ(progress->driftNight->text, "%7");
  EXPECT_EQ(progress->parkingNight->text, "%14");
  EXPECT_EQ(progress->drift->text, "%0");
}

}  // namespace
}  // namespace trelvona
