/*
 * Checks that level and purchase calls on GAManager end up as rows in the analytics table. The
 * tests get their manager from MakeManager, make the call, then read the new events back by id and
 * compare kind, text and status or value. A LogCapture opened before the call shows whether the
 * text was logged too. The last test covers a duplicate manager and a run whose analytics service
 * has been taken away.
 */
#include "game/services/ga_manager.h"

#include "platform/engine/log.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {
namespace {

class GaManagerTest : public GameServicesFixture {
 protected:
  GAManager* MakeManager() {
    auto* m = engine.CreateObject("GAManager")->AddComponent<GAManager>();
    // Gives the new component its first frame, so tests call a manager that has already started.
    engine.Tick(0.02f);
    return m;
  }
};

TEST_F(GaManagerTest, LevelEventsReachTheAnalyticsTableAndTheLogWithTheSameText) {
  GAManager* m = MakeManager();
  struct Case {
    // A member pointer lets one loop drive fourteen handlers that share the same signature.
    void (GAManager::*op)(int);
    int level;
    ProgressionStatus status;
    const char* text;
  };
  const Case cases[] = {
      // A fresh profile's first parking win passes the raised counter, 1.
      {&GAManager::OnLevelCompleteParking, 1, ProgressionStatus::Complete, "Parking Level Completed:1"},
      {&GAManager::OnLevelCompleteParkour, 2, ProgressionStatus::Complete, "Parkour Level Completed:2"},
      {&GAManager::OnLevelCompleteDrift, 3, ProgressionStatus::Complete, "Drift Level Completed:3"},
      {&GAManager::OnLevelCompleteCheckpoint, 4, ProgressionStatus::Complete, "Checkpoint Level Completed:4"},
      {&GAManager::OnLevelCompleteParkingNight, 5, ProgressionStatus::Complete, "Parking Night Level Completed:5"},
      {&GAManager::OnLevelCompleteParkourNight, 6, ProgressionStatus::Complete, "Parkour Night Level Completed:6"},
      {&GAManager::OnLevelCompleteDriftNight, 7, ProgressionStatus::Complete, "Drift Night Level Completed:7"},
      {&GAManager::OnLevelCompleteCheckpointNight, 8, ProgressionStatus::Complete,
       "Checkpoint Night Level Completed:8"},
      {&GAManager::OnLevelFailedParking, 0, ProgressionStatus::Fail, "Parking Level Failed:0"},
      {&GAManager::OnLevelFailedDrift, 10, ProgressionStatus::Fail, "Drift Level Failed:10"},
      {&GAManager::OnLevelFailedCheckpoint, 11, ProgressionStatus::Fail, "Checkpoint Level Failed:11"},
      // "ParkingNightLevelNum" = 7 when the night parking level is failed.
      {&GAManager::OnLevelFailedParkingNight, 7, ProgressionStatus::Fail, "Parking Night Level Failed:7"},
      {&GAManager::OnLevelFailedDriftNight, 13, ProgressionStatus::Fail, "Drift Night Level Failed:13"},
      {&GAManager::OnLevelFailedCheckpointNight, 14, ProgressionStatus::Fail, "Checkpoint Night Level Failed:14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Earlier rows stay in the table, so the id marks where this row begins: at the third row two
    // events already exist and EventsSince must return just the new one.
    std::int64_t before = analytics->LastEventId();
    LogCapture log;
    (m->*c.op)(c.level);
    auto events = analytics->EventsSince(before);
    // ASSERT stops the test here, because the lines below index events[0] and an empty vector has
    // no such element.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AnalyticsEventKind::Progression);
    EXPECT_EQ(events[0].status, c.status);
    EXPECT_EQ(events[0].text, c.text);
    EXPECT_TRUE(log.Contains(c.text));
  }
}

TEST_F(GaManagerTest, ABoughtCarIsADesignEventWithValueOneAndNoLogLine) {
  GAManager* m = MakeManager();
  LogCapture log;
  m->PurchasedCar("Passat");
  // Reading from 0 also proves that starting the manager records no event of its own.
  auto events = analytics->EventsSince(0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, AnalyticsEventKind::Design);
  EXPECT_EQ(events[0].text, "Purchased Car:Passat");
  EXPECT_EQ(events[0].value, 1.0);
  EXPECT_FALSE(log.Contains("Passat"));
}

TEST_F(GaManagerTest, OneManagerServesTheRunAndACopyRemovesItself) {
  GAManager* first = MakeManager();
  // A Ref is held because it reads as null once the object is destroyed, where a raw pointer would
  // dangle.
  Ref<GameObject> copy = engine.CreateObject("GAManager (copy)");
  copy->AddComponent<GAManager>();
  engine.Tick(0.02f);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_EQ(GAManager::instance(engine), first);
  // Without analytics the manager still runs and logs.
  engine.SetService<Analytics>(nullptr);
  LogCapture log;
  first->OnLevelCompleteDrift(2);
  EXPECT_TRUE(log.Contains("Drift Level Completed:2"));
}

}  // namespace
}  // namespace trelvona
