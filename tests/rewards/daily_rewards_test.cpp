/*
 * Plays a daily reward calendar through several menu visits and checks which tile is offered, what
 * is paid and what is stored. A loopback server answers both the connection probe and the date
 * request, so a test sets the date, calls Visit and reads the tiles. Each visit builds a new
 * manager, and only the stored values link one visit to the next. The last tests need no engine
 * and check the date and countdown texts alone.
 */
#include <chrono>
#include <mutex>
#include <thread>

#include "game/rewards/daily_rewards_manager.h"
#include "game/rewards/day.h"
#include "game/rewards/watch_ads.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "tests/services/loopback_http_server.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {
namespace {

using testing::HttpAnswer;
using testing::HttpRequest;
using testing::LoopbackHttpServer;

// A calendar of four tiles whose date comes from a real HTTP server on loopback.
class DailyRewardsTest : public GameServicesFixture {
 protected:
  void SetUp() override {
    GameServicesFixture::SetUp();
    // The handler reads the two bodies under the lock because a test may change them while the
    // server is running. Any other path gets a 404, so a wrong address in the manager shows up as
    // a missing date.
    server = std::make_unique<LoopbackHttpServer>([this](const HttpRequest& r) {
      std::lock_guard lock(mutex);
      if (r.path == "/") return HttpAnswer{200, probeBody};
      if (r.path == "/api/json/est/now") return HttpAnswer{200, clockBody};
      return HttpAnswer{404, ""};
    });
    config.web.probeUrl = server->Url("/");
    config.web.worldClockHost = "127.0.0.1:" + std::to_string(server->Port());
  }
  void SetToday(const std::string& date) {
    std::lock_guard lock(mutex);
    // The date is joined to a time and offset, as in 2024-03-10T07:45-05:00, and the manager has
    // to cut it back to the first part.
    clockBody = "{\"$id\":\"1\",\"currentDateTime\":\"" + date + "T07:45-05:00\",\"utcOffset\":\"-05:00:00\"}";
  }
  // One visit to the menu: a fresh manager probes, fetches the date, and the calendar opens.
  DailyRewardsManager* Visit() {
    // The earlier calendar goes first, so no state held in its components can leak into this
    // visit.
    if (root) engine.Destroy(root);
    root = engine.CreateObject("Calendar");
    auto* m = root->AddComponent<DailyRewardsManager>();
    m->daysParent = engine.CreateObject("Days", root);
    for (int i = 0; i < 4; ++i) {
      GameObject* tile = engine.CreateObject("Day" + std::to_string(i + 1), m->daysParent);
      tile->AddComponent<Image>();
      tile->AddComponent<Button>();
      auto* day = tile->AddComponent<Day>();
      day->dailyRewardsManager = m;
      // The amounts differ on purpose: 5 needs a leading zero and 1500 a thousands separator. The
      // fourth tile is the car reward.
      day->rewardAmount = i == 1 ? 5 : 1500;
      day->rewardType = i == 3 ? DailyRewardsManager::RewardType::Car : DailyRewardsManager::RewardType::Money;
      engine.CreateObject("Number", tile)->AddComponent<Text>();
      engine.CreateObject("Icon", tile)->AddComponent<Image>();
      engine.CreateObject("Amount", tile)->AddComponent<Text>();
      engine.CreateObject("Car", tile)->AddComponent<Text>();
    }
    // The transfers run on real time: tick until both requests (or the failed probe) are done.
    engine.Tick(0.01f);
    // The tick before the loop gives the new components a frame in which to start their requests.
    // The loop then waits at least 2 ms a turn for up to 1000 turns, so a request that hangs ends
    // the wait after some two seconds instead of blocking the test.
    for (int i = 0; i < 1000 && web->Pending() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine.Tick(0.01f);
    }
    // Runs only after the wait, since the check needs sDate, which is filled by the reply or left
    // empty when offline.
    m->SetAllDays();
    m->DailyCheck();
    return m;
  }
  // Lists the tiles in row order by whether their button is enabled. A claimed tile is told apart
  // by interactable, which this list does not show.
  std::vector<bool> Offered(DailyRewardsManager* m) {
    std::vector<bool> out;
    for (int i = 0; i < m->daysParent->childCount(); ++i)
      out.push_back(m->daysParent->GetChild(i)->GetComponent<Button>()->enabled());
    return out;
  }
  Day* Tile(DailyRewardsManager* m, int i) { return m->daysParent->GetChild(i)->GetComponent<Day>(); }

  std::mutex mutex;
  std::string probeBody = "<html>home</html>";
  std::string clockBody;
  // Declared after the mutex and the bodies, so it is destroyed before them and its handler never
  // outlives what it reads.
  std::unique_ptr<LoopbackHttpServer> server;
  GameObject* root = nullptr;
  using Offers = std::vector<bool>;
};

TEST_F(DailyRewardsTest, ConsecutiveDaysWalkTheRowAndAGapStartsItAgain) {
  SetToday("2024-03-10");
  DailyRewardsManager* m = Visit();
  EXPECT_EQ(m->sDate, "2024-03-10");
  EXPECT_EQ(Offered(m), (Offers{true, false, false, false}));
  Tile(m, 0)->OnClickedButton();
  EXPECT_EQ(secure().GetInt("Money", 0), 1500);
  EXPECT_FALSE(Tile(m, 0)->GetComponent<Button>()->interactable);

  SetToday("2024-03-11");
  // One day after the stored date the row moves on: the count was 1, so the tile at index 1 is
  // offered and the count becomes 2.
  EXPECT_EQ(Offered(Visit()), (Offers{false, true, false, false}));
  SetToday("2024-03-12");
  m = Visit();
  EXPECT_EQ(Offered(m), (Offers{false, false, true, false}));
  EXPECT_EQ(plain().GetInt("PlayGameCount"), 3);
  // The same day again only repaints.
  m->DailyCheck();
  // The offer made by Visit is gone after a second check on the same date, and the count stays at
  // 3, so reopening the calendar cannot advance the row.
  EXPECT_EQ(Offered(m), (Offers{false, false, false, false}));
  EXPECT_EQ(plain().GetInt("PlayGameCount"), 3);

  // Two days later: the first tile, the count kept; then the tile at that count.
  SetToday("2024-03-14");
  // From the 12th to the 14th a day is missing, so index 0 is offered again while the count stays
  // 3.
  EXPECT_EQ(Offered(Visit()), (Offers{true, false, false, false}));
  EXPECT_EQ(plain().GetInt("PlayGameCount"), 3);
  SetToday("2024-03-15");
  // The 15th follows the 14th, so the tile is picked by the kept count: index 3, the fourth tile,
  // and not index 1. The count then reaches 4, the length of the row.
  EXPECT_EQ(Offered(Visit()), (Offers{false, false, false, true}));
  EXPECT_EQ(plain().GetInt("PlayGameCount"), 4);
  // Every tile reached: the next day offers nothing and stores nothing.
  std::string stored = plain().GetString("PlayDateOld");
  SetToday("2024-03-16");
  EXPECT_EQ(Offered(Visit()), (Offers{false, false, false, false}));
  EXPECT_EQ(plain().GetString("PlayDateOld"), stored);
}

TEST_F(DailyRewardsTest, OnlyTheServiceDateCounts) {
  SetToday("2024-03-10");
  Visit();
  engine.clock().Advance(3 * 86400.0);  // the device says three days later
  // The service still answers 2024-03-10, which equals the stored date, so the visit counts as the
  // same day.
  EXPECT_EQ(Offered(Visit()), (Offers{false, false, false, false}));
  SetToday("2024-03-08");  // the service says earlier than stored
  EXPECT_EQ(Offered(Visit()), (Offers{false, false, false, false}));
  // The stored date must not move back. If it became the 8th, a later answer of the 9th would pass
  // for a new day.
  EXPECT_EQ(plain().GetString("PlayDateOld"), "2024-03-10");
}

TEST_F(DailyRewardsTest, OfflineOffersNothingToAReturningPlayer) {
  SetToday("2024-03-10");
  Visit();
  SetToday("2024-03-11");
  {
    std::lock_guard lock(mutex);
    // The server still answers 200 here; the empty body alone makes the probe count as offline.
    probeBody = "";
  }
  LogCapture log;
  DailyRewardsManager* m = Visit();
  EXPECT_TRUE(log.Contains("Not Connect Internet"));
  EXPECT_EQ(m->sDate, "");
  EXPECT_EQ(Offered(m), (Offers{false, false, false, false}));
  // Still 1 from the first visit. Online, the 11th would have offered the second tile and raised
  // it to 2.
  EXPECT_EQ(plain().GetInt("PlayGameCount"), 1);
}

TEST_F(DailyRewardsTest, TilesShowTheirAmountsAndKinds) {
  SetToday("2024-03-10");
  DailyRewardsManager* m = Visit();
  EXPECT_EQ(Tile(m, 1)->rewardText->text, "05");
  EXPECT_EQ(Tile(m, 0)->rewardText->text, "1,500");
  // The number shown is the tile's index plus one.
  EXPECT_EQ(Tile(m, 2)->dayCountText->text, "3");
  EXPECT_TRUE(Tile(m, 3)->isCarReward);
  EXPECT_FALSE(Tile(m, 3)->rewardText->gameObject()->activeSelf());
  EXPECT_TRUE(Tile(m, 3)->carRewardText->gameObject()->activeSelf());
}

TEST(DailyRewardsText, Dates) {
  EXPECT_EQ(DailyRewardsManager::DateFromWorldClock("{\"currentDateTime\":\"2024-03-10T07:45-05:00\"}"), "2024-03-10");
  EXPECT_EQ(DailyRewardsManager::DateFromWorldClock("{\"other\":1}"), "");
  // What the calendar stores reads back as the same day, and so does the short form.
  double day = *DailyRewardsManager::ParseDate("2024-02-29");
  // Compares day values, not strings, so the stored form may differ from the form that was parsed.
  // The leap day checks that 29 February is accepted in 2024.
  EXPECT_EQ(DailyRewardsManager::ParseDate(DailyRewardsManager::StoredDate(day)), day);
  // Among the refused texts are a month 13, a month 31, a day with a stray letter and 29 February
  // in 2023, which is no leap year.
  for (const char* bad : {"", "garbage", "2024-13-01", "2024-02-3x", "31/31/2024 00:00:00", "02/29/2023 00:00:00"})
    EXPECT_FALSE(DailyRewardsManager::ParseDate(bad).has_value()) << bad;
}

TEST(WatchAdsText, CountdownNeverShowsSixtySeconds) {
  struct Case {
    double remaining;
    const char* text;
  };
  // Fractions are cut off, not rounded: 179.98 is two minutes and 59.98 seconds, shown as 02:59.
  // Rounding 59.9999 after the minutes were split off would give 00:60.
  for (Case c :
       {Case{179.98, "02:59"}, Case{120.0, "02:00"}, Case{60.0, "01:00"}, Case{59.9999, "00:59"}, Case{0.4, "00:00"}})
    EXPECT_EQ(WatchAds::Countdown(c.remaining), c.text) << c.remaining;
  // Sweeps the three minutes in steps of 0.37 s, which land on varied fractions. substr(3) skips
  // the two minute digits and the colon.
  for (double r = 0.01; r < 180; r += 0.37) EXPECT_EQ(WatchAds::Countdown(r).substr(3) == "60", false) << r;
}

}  // namespace
}  // namespace trelvona
