/*
 * Drives the local ad provider with a made-up clock and compares the names of the events it raises
 * with the expected order. The fixture subscribes to the events, and Run feeds Update in small
 * frames; showing, clicking and closing take effect there, not at the call. Scripted outcomes are
 * queued with the Push methods and used up one by one. Later tests use providers without a script,
 * where rates of 0 and 1 make the result certain, and cover the shared agent pointer and the
 * signal class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/local_ad_provider.h"

namespace trelvona {
namespace {

// A provider with every event recorded by name, driven by a simulated real-time clock.
class AdsTest : public ::testing::Test {
 protected:
  AdsTest() : ads_(Settings()) {
    AdEvents& e = ads_.events;
    Record(e.rewardedVideoOpened, "RewardedOpened");
    e.rewardedVideoClicked.Subscribe([this](const AdPlacement&) { log_.push_back("RewardedClicked"); });
    Record(e.rewardedVideoClosed, "RewardedClosed");
    e.rewardedVideoAvailabilityChanged.Subscribe(
        [this](bool a) { log_.push_back(a ? "Available:True" : "Available:False"); });
    Record(e.rewardedVideoStarted, "RewardedStarted");
    Record(e.rewardedVideoEnded, "RewardedEnded");
    // Keeps the placement as well as the name, so a test can check what the reward was granted
    // for.
    e.rewardedVideoRewarded.Subscribe([this](const AdPlacement& p) {
      log_.push_back("Rewarded");
      placement_ = p;
    });
    e.rewardedVideoShowFailed.Subscribe(
        [this](const AdError& err) { log_.push_back("RewardedShowFailed:" + err.ToString()); });
    Record(e.interstitialReady, "InterstitialReady");
    e.interstitialLoadFailed.Subscribe([this](const AdError&) { log_.push_back("InterstitialLoadFailed"); });
    Record(e.interstitialShowSucceeded, "InterstitialShowSucceeded");
    e.interstitialShowFailed.Subscribe([this](const AdError&) { log_.push_back("InterstitialShowFailed"); });
    Record(e.interstitialClicked, "InterstitialClicked");
    Record(e.interstitialOpened, "InterstitialOpened");
    Record(e.interstitialClosed, "InterstitialClosed");
    // Scripted mode is set before Init. The single frame after Init lets start-up events come out,
    // and the log is then cleared so that each test begins with an empty one.
    ads_.SetScripted(true);
    ads_.Init("7d40ac3f1", {"rewardedVideo", "interstitial"});
    Run(0.1);
    log_.clear();
  }

  static AdsSettings Settings() {
    AdsSettings s;
    s.rewardedSeconds = 30;
    s.interstitialSeconds = 5;
    return s;
  }
  void Record(AdSignal<>& signal, std::string name) {
    // The name is captured by value because the handler runs long after this call has returned.
    signal.Subscribe([this, name] { log_.push_back(name); });
  }
  // Frames of 0.1 s of real time.
  void Run(double seconds) {
    // The small margin stops rounding from adding a frame. For one second, ten additions of 0.1
    // reach 0.9999999999999999, which is still below 1 and would allow an eleventh. now_ carries
    // on between calls, so time never runs backwards.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) ads_.Update(now_ += 0.1);
  }
  // Hands over the log and leaves it empty, so each check sees only what happened since the one
  // before.
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  LocalAdProvider ads_;
  double now_ = 100.0;
  std::vector<std::string> log_;
  AdPlacement placement_;
};

using Events = std::vector<std::string>;

TEST_F(AdsTest, ScriptedRewardedOutcomesDriveTheEventsInOrder) {
  struct Case {
    RewardedOutcome outcome;
    Events events;
  } cases[] = {
      {RewardedOutcome::Fill, {"RewardedOpened", "RewardedStarted", "RewardedEnded", "Rewarded", "RewardedClosed"}},
      {RewardedOutcome::Skip, {"RewardedOpened", "RewardedStarted", "RewardedClosed"}},
      {RewardedOutcome::Fail, {"RewardedShowFailed:code: 520, description: Ad failed to show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    ads_.PushRewarded(c.outcome);
    ASSERT_TRUE(ads_.IsRewardedVideoAvailable());
    ads_.ShowRewardedVideo();
    EXPECT_TRUE(Take().empty());  // events only come out of Update
    // Longer than the configured 30 s, so a filled ad plays to its end. A skipped one closes
    // without the ended and rewarded events, and a failed one never opens.
    Run(31);
    EXPECT_EQ(Take(), c.events);
    EXPECT_FALSE(ads_.IsShowing());
  }
  // The show call named no placement, so the reward carries the default one.
  EXPECT_EQ(placement_.name, "DefaultRewardedVideo");
}

TEST_F(AdsTest, NoFillAnswersOneAvailabilityQuery) {
  ads_.PushRewarded(RewardedOutcome::NoFill);
  ads_.PushRewarded(RewardedOutcome::Fill);
  // This query uses up the NoFill entry. The next one finds the Fill behind it, which stays queued
  // until a show takes it.
  EXPECT_FALSE(ads_.IsRewardedVideoAvailable());
  EXPECT_TRUE(ads_.IsRewardedVideoAvailable());
  EXPECT_TRUE(ads_.IsRewardedVideoAvailable());  // a query does not use up a fill
  Run(0.1);
  // Three queries lead to a single event, and only once a frame has run.
  EXPECT_EQ(Take(), Events{"Available:True"});
}

TEST_F(AdsTest, EmptyScriptMeansNothingToShow) {
  // With an empty script the provider must not fall back on its configured fill rate.
  EXPECT_FALSE(ads_.IsRewardedVideoAvailable());
  EXPECT_FALSE(ads_.IsInterstitialReady());
}

TEST_F(AdsTest, RewardedVideoLastsItsConfiguredRealTime) {
  ads_.PushRewarded(RewardedOutcome::Fill);
  ads_.ShowRewardedVideo();
  // The ad opens on this first frame, and its 30 s count from there.
  Run(0.1);
  EXPECT_EQ(Take(), (Events{"RewardedOpened", "RewardedStarted"}));
  EXPECT_TRUE(ads_.IsShowing());
  EXPECT_EQ(ads_.ShowingKind(), AdKind::Rewarded);
  Run(29.5);
  EXPECT_TRUE(Take().empty());
  // 30 s less the 29.5 s just run. The tolerance allows for the rounding of some 300 added frames.
  EXPECT_NEAR(ads_.TimeLeft(), 0.5, 1e-6);
  // A paused app freezes the ad.
  ads_.OnApplicationPause(true);
  // Update keeps receiving a rising clock during the pause, and 10 s is far more than the 0.5 s
  // left. The ad survives only if paused time is not counted.
  Run(10);
  EXPECT_NEAR(ads_.TimeLeft(), 0.5, 1e-6);
  ads_.OnApplicationPause(false);
  // Just past the remaining 0.5 s, so the end, the reward and the close all fall in this run.
  Run(0.6);
  EXPECT_EQ(Take(), (Events{"RewardedEnded", "Rewarded", "RewardedClosed"}));
}

TEST_F(AdsTest, ClosingARewardedVideoEarlyEarnsNothing) {
  ads_.PushRewarded(RewardedOutcome::Fill);
  ads_.ShowRewardedVideo();
  // A third of the full 30 s, so closing now must give no reward.
  Run(10);
  ads_.Click();
  ads_.Close();
  EXPECT_TRUE(ads_.IsShowing());  // the close lands on the next frame
  Run(0.1);
  EXPECT_EQ(Take(), (Events{"RewardedOpened", "RewardedStarted", "RewardedClicked", "RewardedClosed"}));
  EXPECT_FALSE(ads_.IsShowing());
}

TEST_F(AdsTest, ScriptedInterstitialOutcomes) {
  struct Case {
    InterstitialOutcome outcome;
    bool ready;
    Events load;
    Events show;
  } cases[] = {
      {InterstitialOutcome::Fill,
       true,
       {"InterstitialReady"},
       {"InterstitialOpened", "InterstitialShowSucceeded", "InterstitialClosed"}},
      {InterstitialOutcome::Fail, true, {"InterstitialReady"}, {"InterstitialShowFailed"}},
      {InterstitialOutcome::NoFill, false, {"InterstitialLoadFailed"}, {}},
  };
  // A Fail outcome loads normally and breaks only at the show, while NoFill already breaks at the
  // load. That is why each case lists its load and show events apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    ads_.PushInterstitial(c.outcome);
    ads_.LoadInterstitial();
    Run(0.1);
    EXPECT_EQ(Take(), c.load);
    ASSERT_EQ(ads_.IsInterstitialReady(), c.ready);
    if (c.ready) ads_.ShowInterstitial();  // the manager shows only what is ready
    // Outlasts the 5 s interstitial. For NoFill nothing was shown, and the run checks that no
    // further event turns up.
    Run(5.5);
    EXPECT_EQ(Take(), c.show);
    EXPECT_FALSE(ads_.IsInterstitialReady());  // each outcome is used once
  }
}

TEST_F(AdsTest, InterstitialIsOnScreenForItsDurationAndCanBeClosed) {
  ads_.PushInterstitial(InterstitialOutcome::Fill);
  ads_.PushInterstitial(InterstitialOutcome::Fill);
  ads_.ShowInterstitial();
  Run(4.9);
  EXPECT_EQ(ads_.ShowingKind(), AdKind::Interstitial);
  EXPECT_FALSE(ads_.IsRewardedVideoAvailable());  // nothing else while one is on screen
  // Brings the total to 5.2 s, past the configured 5, so the first ad closes by itself.
  Run(0.3);
  EXPECT_FALSE(ads_.IsShowing());
  // Drops the first ad's events, so the final check covers only the one closed by hand after a
  // second. Both ways of ending give the same close event.
  Take();
  ads_.ShowInterstitial();
  Run(1);
  ads_.Close();
  Run(0.1);
  EXPECT_EQ(Take(), (Events{"InterstitialOpened", "InterstitialShowSucceeded", "InterstitialClosed"}));
}

TEST(LocalAdProviderTest, ConfiguredFillAndFailureRates) {
  AdsSettings noFill;
  noFill.fillRate = 0;
  LocalAdProvider empty(noFill);
  int loadFailed = 0;
  empty.events.interstitialLoadFailed.Subscribe([&](const AdError&) { ++loadFailed; });
  empty.Init("k", {"rewardedVideo", "interstitial"});
  empty.LoadInterstitial();
  empty.Update(1.0);
  EXPECT_EQ(loadFailed, 1);
  EXPECT_FALSE(empty.IsInterstitialReady());
  EXPECT_FALSE(empty.IsRewardedVideoAvailable());
  // Showing after a failed load must leave the screen empty.
  empty.ShowInterstitial();
  empty.Update(2.0);
  EXPECT_FALSE(empty.IsShowing());

  AdsSettings failing;
  failing.failureRate = 1;
  LocalAdProvider broken(failing);
  int showFailed = 0;
  broken.events.rewardedVideoShowFailed.Subscribe([&](const AdError&) { ++showFailed; });
  broken.Init("k", {"rewardedVideo", "interstitial"});
  // The failure rate does not touch availability: the video is offered and only its show fails.
  ASSERT_TRUE(broken.IsRewardedVideoAvailable());
  broken.ShowRewardedVideo();
  broken.Update(1.0);
  EXPECT_EQ(showFailed, 1);
  EXPECT_FALSE(broken.IsShowing());
}

TEST(LocalAdProviderTest, NothingWorksBeforeInit) {
  LocalAdProvider ads;
  int failed = 0;
  ads.events.rewardedVideoShowFailed.Subscribe([&](const AdError&) { ++failed; });
  EXPECT_FALSE(ads.IsRewardedVideoAvailable());
  ads.ShowRewardedVideo();
  ads.Update(1.0);
  // A show before Init is answered with a failure event on the next Update, so a caller waiting
  // for an outcome still gets one.
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(ads.IsShowing());
}

TEST(LocalAdProviderTest, ParsesScriptWords) {
  EXPECT_EQ(LocalAdProvider::ParseRewardedOutcome("skip"), RewardedOutcome::Skip);
  EXPECT_EQ(LocalAdProvider::ParseRewardedOutcome("nofill"), RewardedOutcome::NoFill);
  EXPECT_EQ(LocalAdProvider::ParseInterstitialOutcome("fail"), InterstitialOutcome::Fail);
  EXPECT_FALSE(LocalAdProvider::ParseInterstitialOutcome("skip"));  // interstitials have no skip
  // Script words are matched by case: only the lower-case spelling counts.
  EXPECT_FALSE(LocalAdProvider::ParseRewardedOutcome("Fill"));
}

TEST(AdMediationTest, AgentIsClearedWhenItsProviderGoes) {
  {
    LocalAdProvider ads;
    AdMediation::SetAgent(&ads);
    EXPECT_EQ(AdMediation::Agent(), &ads);
  }
  // The provider has to clear the shared pointer when it is destroyed; otherwise Agent() would
  // return the address of a dead object.
  EXPECT_EQ(AdMediation::Agent(), nullptr);
}

TEST(AdSignalTest, HandlerRemovedDuringEmitIsNotCalled) {
  AdSignal<int> signal;
  std::vector<int> calls;
  int second = 0;
  signal.Subscribe([&](int v) {
    calls.push_back(v);
    // second is captured by reference because its id exists only after the other handler has
    // subscribed, below. By the time of Emit it holds that id.
    signal.Unsubscribe(second);
  });
  second = signal.Subscribe([&](int v) { calls.push_back(-v); });
  signal.Emit(7);
  // A call to the removed handler would have added -7 after the 7.
  EXPECT_EQ(calls, std::vector<int>{7});
  EXPECT_EQ(signal.Count(), 1u);
}

}  // namespace
}  // namespace trelvona
