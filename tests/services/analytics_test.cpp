/*
 * Tests an event store that writes to a database file in a folder and, when given a collector
 * address, posts the events there as JSON. Adding an event stores it as unsent; Pump, called once
 * a frame, moves the posting along, and an accepted post marks its events as sent. The tests pump
 * until the unsent count reaches zero and then compare the server's requests with the store.
 * Reopening the same folder stands for a restart of the game.
 */
#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/engine/log.h"
#include "tests/services/loopback_http_server.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

using testing::HttpAnswer;
using testing::HttpRequest;
using testing::LoopbackHttpServer;
using testing::TempDir;

// Retries start after 0.02 s and wait 0.05 s at most, so a test can see several refused tries
// without a long wait.
AnalyticsSettings Collector(const std::string& url) {
  AnalyticsSettings s;
  s.collectorUrl = url;
  s.retryInitialSeconds = 0.02;
  s.retryMaxSeconds = 0.05;
  return s;
}

// Frames until `done` holds, at most ~10 s.
template <typename Pred>
bool PumpUntil(Analytics& a, Pred done) {
  // Pumps before testing the condition, so it runs at least one frame. 2000 turns of 5 ms give the
  // ten seconds, and a false result lets the caller's ASSERT end the test instead of hanging.
  for (int i = 0; i < 2000; ++i) {
    a.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Flattens the posted batches into one list in the order the requests are held. Refused requests
// count too, so an event that was retried appears more than once.
std::vector<std::string> PostedTexts(const LoopbackHttpServer& server) {
  std::vector<std::string> texts;
  for (const HttpRequest& r : server.Requests()) {
    auto doc = nlohmann::json::parse(r.body, nullptr, false);
    // Parsing is told not to throw, and a body that is not JSON is passed over.
    if (doc.is_discarded()) continue;
    for (const auto& e : doc["events"]) texts.push_back(e["text"].get<std::string>());
  }
  return texts;
}

TEST(AnalyticsTest, EventsAreStoredListedAndSurviveReopening) {
  TempDir dir;
  std::int64_t first = 0;
  {
    Analytics a(dir.path());
    // A new store reports 0, so 0 is also the cursor that lists everything.
    EXPECT_EQ(a.LastEventId(), 0);
    a.AddProgressionEvent(ProgressionStatus::Complete, "Parking Level Completed:1");
    first = a.LastEventId();
    a.AddDesignEvent("Purchased Car:Passat", 1.0);
    a.AddProgressionEvent(ProgressionStatus::Fail, "Parking Night Level Failed:7");
  }
  // The inner scope has closed the first instance by now, so these events can only come from the
  // file.
  Analytics a(dir.path());
  auto all = a.EventsSince(0);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, AnalyticsEventKind::Progression);
  EXPECT_EQ(all[0].status, ProgressionStatus::Complete);
  EXPECT_EQ(all[0].text, "Parking Level Completed:1");
  EXPECT_EQ(all[1].kind, AnalyticsEventKind::Design);
  EXPECT_EQ(all[1].text, "Purchased Car:Passat");
  EXPECT_DOUBLE_EQ(all[1].value, 1.0);
  EXPECT_EQ(all[2].status, ProgressionStatus::Fail);
  EXPECT_FALSE(all[2].sent);  // no collector: kept locally only
  EXPECT_EQ(a.UnsentCount(), 3);

  auto later = a.EventsSince(first);
  // The cursor is exclusive: the event with the id in first is left out, and two of the three
  // remain.
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0].text, "Purchased Car:Passat");
  EXPECT_TRUE(a.EventsSince(a.LastEventId()).empty());
  // Ids keep growing after a reopen, so "since" never sees an old event again.
  a.AddProgressionEvent(ProgressionStatus::Start, "x");
  EXPECT_GT(a.LastEventId(), all[2].id);
}

TEST(AnalyticsTest, UnopenableDatabaseIsAnErrorNamingTheFile) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("analytics.db"));  // a folder where the file should be
  try {
    Analytics a(dir.path());
    // Reached only if the constructor does not throw, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const AnalyticsError& e) {
    // The message must hold the full path, so that whoever reads it can find the file.
    EXPECT_NE(std::string(e.what()).find(dir.File("analytics.db")), std::string::npos) << e.what();
  }
}

TEST(AnalyticsTest, LocalCollectorReceivesEventsAsJsonAndEachOnlyOnce) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpAnswer{200, "{}"}; });
  TempDir dir;
  Analytics a(dir.path(), Collector(server.Url("/collect")));
  a.AddProgressionEvent(ProgressionStatus::Complete, "Drift Level Completed:2");
  a.AddDesignEvent("Purchased Car:Passat", 1.0);
  ASSERT_TRUE(PumpUntil(a, [&] { return a.UnsentCount() == 0; }));
  // More frames after the acknowledgement post nothing again.
  for (int i = 0; i < 20; ++i) a.Pump();

  auto requests = server.Requests();
  // Both events were added before the first Pump, so they share one request. A second request
  // would mean an event was posted twice.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/collect");
  auto doc = nlohmann::json::parse(requests[0].body);
  ASSERT_EQ(doc["events"].size(), 2u);
  EXPECT_EQ(doc["events"][0]["kind"], "progression");
  EXPECT_EQ(doc["events"][0]["status"], "complete");
  EXPECT_EQ(doc["events"][0]["text"], "Drift Level Completed:2");
  EXPECT_EQ(doc["events"][1]["kind"], "design");
  EXPECT_EQ(doc["events"][1]["value"], 1.0);
  for (const auto& e : a.EventsSince(0)) EXPECT_TRUE(e.sent);
}

TEST(AnalyticsTest, LongBacklogIsPostedInSeveralBatches) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpAnswer{200, ""}; });
  TempDir dir;
  Analytics a(dir.path(), Collector(server.Url("/collect")));
  for (int i = 0; i < 250; ++i) a.AddDesignEvent("e" + std::to_string(i), i);
  // The count falls only when a post is accepted, so zero means the whole backlog has arrived.
  ASSERT_TRUE(PumpUntil(a, [&] { return a.UnsentCount() == 0; }));
  auto texts = PostedTexts(server);
  // Exactly 250 texts with e0 first and e249 last: nothing lost or repeated across the batches,
  // and the oldest go first.
  ASSERT_EQ(texts.size(), 250u);
  EXPECT_EQ(texts.front(), "e0");
  EXPECT_EQ(texts.back(), "e249");
  EXPECT_GT(server.Requests().size(), 1u);
}

TEST(AnalyticsTest, SentEventsArePrunedDownToTheLatestFiveHundred) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpAnswer{200, ""}; });
  TempDir dir;
  Analytics a(dir.path(), Collector(server.Url("/collect")));
  for (int i = 0; i < 1200; ++i) a.AddDesignEvent("e" + std::to_string(i), i);
  ASSERT_TRUE(PumpUntil(a, [&] { return a.UnsentCount() == 0; }));
  // No Pump follows, so this event stays unsent. It comes on top of the 500 kept sent ones, which
  // makes 501.
  a.AddDesignEvent("unsent", 0);
  auto kept = a.EventsSince(0);
  ASSERT_EQ(kept.size(), 501u);
  // Of e0 to e1199 the latest 500 remain, and 1200 - 500 = 700 is the first of them.
  EXPECT_EQ(kept.front().text, "e700");
  EXPECT_EQ(kept.back().text, "unsent");
  EXPECT_FALSE(kept.back().sent);
  EXPECT_EQ(a.LastEventId(), 1201) << "ids keep counting: a script's cursor stays valid";
}

TEST(AnalyticsTest, EventsWaitWhileCollectorIsDownAndArriveWhenItIsBack) {
  LogCapture log;
  // Atomic because the server's handler reads it while the test thread changes it.
  std::atomic<bool> up{false};
  LoopbackHttpServer server([&](const HttpRequest&) { return up ? HttpAnswer{200, ""} : HttpAnswer{503, ""}; });
  TempDir dir;
  Analytics a(dir.path(), Collector(server.Url("/collect")));
  a.AddProgressionEvent(ProgressionStatus::Fail, "Checkpoint Level Failed:4");
  // Several refused attempts: the event is retried, never dropped.
  ASSERT_TRUE(PumpUntil(a, [&] { return server.Requests().size() >= 3; }));
  // A 503 reply is no acknowledgement, so the event still counts as unsent after three tries.
  EXPECT_EQ(a.UnsentCount(), 1);
  EXPECT_EQ(log.CountContaining("collector did not accept events"), 1);  // once per outage, not per try
  up = true;
  ASSERT_TRUE(PumpUntil(a, [&] { return a.UnsentCount() == 0; }));
  // Looks only at the last text, since the refused requests carried the same event.
  EXPECT_EQ(PostedTexts(server).back(), "Checkpoint Level Failed:4");
}

TEST(AnalyticsTest, EventsUnsentAtQuitArePostedAfterTheNextStart) {
  LogCapture log;
  TempDir dir;
  {
    // Nothing listens on this port.
    std::string down = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/collect";
    Analytics a(dir.path(), Collector(down));
    a.AddProgressionEvent(ProgressionStatus::Complete, "Parkour Level Completed:3");
    // About 100 ms of frames, room for more than one try at the short retry delays.
    for (int i = 0; i < 20; ++i) {
      a.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(a.UnsentCount(), 1);
  }
  LoopbackHttpServer server([](const HttpRequest&) { return HttpAnswer{200, ""}; });
  // Same folder, now with a collector that answers. Nothing is added here, so what gets posted is
  // the event left over from the first run.
  Analytics a(dir.path(), Collector(server.Url("/collect")));
  ASSERT_TRUE(PumpUntil(a, [&] { return a.UnsentCount() == 0; }));
  // The whole list can be compared because the earlier tries went to a closed port and never
  // reached this server.
  EXPECT_EQ(PostedTexts(server), std::vector<std::string>{"Parkour Level Completed:3"});
}

}  // namespace
}  // namespace trelvona
