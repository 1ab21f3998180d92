/*
 * Checks how the ads manager turns provider events into one answer per request and silences the
 * game while an ad is up. Most tests swap in hand-driven ads, emit the provider's events
 * themselves and step the engine, so the order and timing of reward, close and failure are exact.
 * A rewarded request is answered one real second after the close or failure, an interstitial
 * directly on its event. The volume is taken at the request and put back at the end, even if the
 * answer is refused or dropped.
 */
#include "game/services/ads_manager.h"

#include <optional>

#include "platform/engine/log.h"
#include "platform/engine/ui/text.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {
namespace {

class AdsManagerTest : public GameServicesFixture {
 protected:
  ADSManager* MakeManager(const char* name = "ADSManager") {
    auto* m = engine.CreateObject(name)->AddComponent<ADSManager>();
    engine.Tick(0.05f);  // Start
    return m;
  }
  ADSManager::Callback Answer() {
    return [this](bool rewarded) {
      answers.push_back(rewarded);
      // Recorded inside the callback, because the volume is restored straight after it and could
      // not be seen later.
      volumeAtAnswer = engine.listenerVolume;
    };
  }
  std::vector<bool> answers;
  // Not a possible volume, so it shows that no answer has come yet.
  float volumeAtAnswer = -1;
};

TEST_F(AdsManagerTest, RewardCountsOnlyWithinOneRealSecondAfterTheClose) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  // Seconds after the close at which the reward event arrives; nullopt: never.
  struct Case {
    // Below zero means the reward comes before the close event. A reward at 0.9 is inside the
    // one-second wait and counts; one at 1.2 comes after the answer was given.
    std::optional<float> rewardAfterClose;
    bool expected;
  };
  for (Case c : {Case{-0.1f, true}, Case{0.5f, true}, Case{0.9f, true}, Case{1.2f, false}, Case{std::nullopt, false}}) {
    // -99 stands for "never" in the trace output only.
    SCOPED_TRACE(c.rewardAfterClose.value_or(-99));
    answers.clear();
    m->ShowRewarded(Answer());
    Run(2);  // the video plays; nothing is answered before it closes
    EXPECT_TRUE(answers.empty());
    if (c.rewardAfterClose && *c.rewardAfterClose < 0) hand.events.rewardedVideoRewarded.Emit({});
    hand.events.rewardedVideoClosed.Emit();
    float waited = 0;
    bool rewardSent = false;
    // Steps of 0.05 s for two seconds, well past the wait, so that a second answer caused by the
    // late reward would be caught below.
    while (waited < 2.f) {
      if (c.rewardAfterClose && !rewardSent && waited >= *c.rewardAfterClose) {
        hand.events.rewardedVideoRewarded.Emit({});
        rewardSent = true;
      }
      engine.Tick(0.05f);
      waited += 0.05f;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.expected);
  }
  // One show for each of the five cases: a late or absent reward does not block the next request.
  EXPECT_EQ(hand.rewardedShows, 5);
}

TEST_F(AdsManagerTest, TheWaitAfterTheCloseRunsOnRealTimeWhileTheGameIsStopped) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  // Scaled time stands still at 0, so a wait counted in game time would never end.
  engine.time().timeScale = 0;
  m->ShowRewarded(Answer());
  engine.Tick(0.05f);
  hand.events.rewardedVideoRewarded.Emit({});
  hand.events.rewardedVideoClosed.Emit();
  // 0.9 s is just short of the wait; the 0.2 s that follow bring it to 1.1 s, just past it.
  Run(0.9f);
  EXPECT_TRUE(answers.empty());
  Run(0.2f);
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(AdsManagerTest, TheVolumeBeforeAnAdIsTheVolumeAfterIt) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  // 0 and 0.4 matter here: a manager that simply set the volume to 1 after an ad would pass only
  // the first case.
  for (float before : {1.f, 0.f, 0.4f}) {
    SCOPED_TRACE(before);
    engine.listenerVolume = before;
    answers.clear();
    m->ShowRewarded(Answer());
    EXPECT_EQ(engine.listenerVolume, 0.f);
    // No reward is emitted, so the answer is false; the sound has to come back all the same.
    hand.events.rewardedVideoClosed.Emit();
    Run(1.2f);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(volumeAtAnswer, 0.f);  // restored right after the answer, not before
    EXPECT_EQ(engine.listenerVolume, before);

    m->ShowInterstitial();
    EXPECT_EQ(engine.listenerVolume, 0.f);
    hand.events.interstitialClosed.Emit();
    // No wait here: the close of an interstitial restores the volume in the same call.
    EXPECT_EQ(engine.listenerVolume, before);
  }
}

TEST_F(AdsManagerTest, NoVideoToShowAnswersFalseAtOnceAndLeavesTheSoundAlone) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  engine.listenerVolume = 0.6f;
  hand.rewardedAvailable = false;
  m->ShowRewarded(Answer());
  // Checked without a tick in between, so the refusal must come from within ShowRewarded itself.
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(engine.listenerVolume, 0.6f);
  EXPECT_EQ(hand.rewardedShows, 0);

  // Without any SDK agent the answer is the same instead of a wait that never ends.
  engine.SetService<AdMediation>(nullptr);
  m->ShowRewarded(Answer());
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_EQ(engine.listenerVolume, 0.6f);
}

TEST_F(AdsManagerTest, AVideoThatFailsToShowAnswersFalseOneSecondLater) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  m->ShowRewarded(Answer());
  hand.events.rewardedVideoRewarded.Emit({});  // a stray reward is cancelled by the failure
  hand.events.rewardedVideoShowFailed.Emit(AdError{520, "no"});
  Run(0.9f);
  // A failure starts the same one-second wait as a close, although its outcome is already settled.
  EXPECT_TRUE(answers.empty());
  Run(0.2f);
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(engine.listenerVolume, 1.f);
}

TEST_F(AdsManagerTest, InterstitialShowsOnlyWhenReadyAndReportsHowItEnded) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  EXPECT_EQ(hand.interstitialLoads, 1);  // one is asked for at start

  hand.interstitialReady = false;
  // Nothing is ready, so neither a show nor an answer follows; unlike a rewarded request, the
  // callback is not called with false.
  m->ShowInterstitial(Answer());
  EXPECT_EQ(hand.interstitialShows, 0);
  EXPECT_EQ(engine.listenerVolume, 1.f);
  hand.events.interstitialClosed.Emit();  // not ours: nothing to answer
  EXPECT_TRUE(answers.empty());

  hand.interstitialReady = true;
  m->ShowInterstitial(Answer());
  EXPECT_EQ(hand.interstitialShows, 1);
  hand.events.interstitialClosed.Emit();
  EXPECT_EQ(answers, std::vector<bool>{true});
  // One load at the start, one after the close that was not ours and one after ours make 3.
  EXPECT_EQ(hand.interstitialLoads, 3);  // the not-ours close above loaded one too

  m->ShowInterstitial(Answer());
  LogCapture log;
  hand.events.interstitialShowFailed.Emit(AdError{508, "gone"});
  // A failed show answers false at once, without the wait that a rewarded video has.
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(engine.listenerVolume, 1.f);
  EXPECT_TRUE(log.Contains("Tovanu : InterstitialAdShowFailedEvent : code: 508, description: gone"));
}

TEST_F(AdsManagerTest, EventsAreLoggedWithTheirTexts) {
  UseHandDrivenAds();
  // Created before the capture, so that lines logged during start-up stay out of the comparison.
  MakeManager();
  LogCapture log;
  auto& e = hand.events;
  e.rewardedVideoOpened.Emit();
  e.rewardedVideoClicked.Emit({});
  e.rewardedVideoClosed.Emit();
  e.rewardedVideoAvailabilityChanged.Emit(true);
  e.rewardedVideoAvailabilityChanged.Emit(false);
  e.rewardedVideoStarted.Emit();
  e.rewardedVideoEnded.Emit();
  e.rewardedVideoRewarded.Emit({});
  e.rewardedVideoShowFailed.Emit({});
  e.interstitialReady.Emit();
  e.interstitialLoadFailed.Emit(AdError{509, "No ads to show"});
  e.interstitialShowSucceeded.Emit();
  e.interstitialClicked.Emit();
  e.interstitialOpened.Emit();
  // The close of an interstitial logs nothing: fifteen events are emitted and fourteen lines are
  // expected.
  e.interstitialClosed.Emit();
  std::vector<std::string> lines;
  for (auto& l : log.Lines()) lines.push_back(l.text);
  // Compares the whole list, so an extra, missing or reordered line fails. The failed rewarded
  // show is logged without code or description, while the failed interstitial load has both.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Tovanu : RewardedVideoAdOpenedEvent",
                       "Tovanu : RewardedVideoAdClickedEvent",
                       "Tovanu : RewardedVideoAdClosedEvent",
                       "Tovanu : RewardedVideoAvailabilityChangedEvent : True",
                       "Tovanu : RewardedVideoAvailabilityChangedEvent : False",
                       "Tovanu : RewardedVideoAdStartedEvent",
                       "Tovanu : RewardedVideoAdEndedEvent",
                       "Tovanu : RewardedVideoAdRewardedEvent",
                       "Tovanu : RewardedVideoAdShowFailedEvent",
                       "Tovanu : InterstitialAdReadyEvent",
                       "Tovanu : InterstitialAdLoadFailedEvent : code: 509, description: No ads to show",
                       "Tovanu : InterstitialAdShowSucceededEvent",
                       "Tovanu : InterstitialAdClickedEvent",
                       "Tovanu : InterstitialAdOpenedEvent",
                   }));
}

TEST_F(AdsManagerTest, ALaterManagerRemovesItselfAndNeverListens) {
  UseHandDrivenAds();
  ADSManager* first = MakeManager();
  // A Ref reads as null once its object is destroyed; a raw pointer would dangle, since the copy
  // removes itself during the tick.
  Ref<GameObject> copy = engine.CreateObject("ADSManager (copy)");
  copy->AddComponent<ADSManager>();
  engine.Tick(0.05f);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_EQ(ADSManager::Instance(engine), first);
  // One listener is left, so an event is not handled twice, and the provider was set up only once.
  EXPECT_EQ(hand.events.rewardedVideoClosed.Count(), 1u);
  EXPECT_EQ(hand.inits, 1);

  engine.SendApplicationPause(true);
  engine.SendApplicationPause(false);
  EXPECT_EQ(hand.pauses, (std::vector<bool>{true, false}));
  engine.Destroy(first->gameObject());
  engine.Tick(0.05f);
  // Destroying the manager must also end its subscriptions, or the provider would call into a dead
  // object.
  EXPECT_EQ(hand.events.rewardedVideoClosed.Count(), 0u);
  EXPECT_EQ(ADSManager::Instance(engine), nullptr);
}

TEST_F(AdsManagerTest, AnAnswerForARequesterThatIsGoneIsDropped) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  GameObject* asker = engine.CreateObject("Asker");
  auto* requester = asker->AddComponent<Text>();
  engine.listenerVolume = 0.8f;
  // The requester ties the answer to the asker's object: once that is destroyed, the callback must
  // not run, as it might touch what is gone.
  m->ShowRewarded(Answer(), requester);
  engine.Destroy(asker);  // the asker's scene went away during the video
  hand.events.rewardedVideoRewarded.Emit({});
  hand.events.rewardedVideoClosed.Emit();
  Run(1.2f);
  EXPECT_TRUE(answers.empty());
  // The answer is dropped but the clean-up still happens, otherwise the game would stay silent.
  EXPECT_EQ(engine.listenerVolume, 0.8f);
}

TEST_F(AdsManagerTest, ASecondRequestDuringAVideoIsRefusedAndTheSoundStillComesBack) {
  UseHandDrivenAds();
  ADSManager* m = MakeManager();
  engine.listenerVolume = 0.5f;
  m->ShowRewarded(Answer());
  // Refused with false at once. The volume is already 0 here, so if a refused request saved it
  // again, the game would be put back to silence instead of 0.5.
  m->ShowRewarded(Answer());
  m->ShowInterstitial();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(hand.interstitialShows, 0);
  hand.events.rewardedVideoRewarded.Emit({});
  hand.events.rewardedVideoClosed.Emit();
  Run(1.2f);
  // The first request is still answered by its own reward, after the refusal of the second.
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(engine.listenerVolume, 0.5f);
}

TEST_F(AdsManagerTest, WithTheLocalProviderAWatchedVideoPaysAndASkippedOneDoesNot) {
  // Without UseHandDrivenAds() the fixture's local provider plays the video and raises the events
  // by itself.
  ADSManager* m = MakeManager();
  EXPECT_EQ(ads.AppKey(), "7d40ac3f1");
  EXPECT_EQ(ads.AdUnits(), (std::vector<std::string>{"rewardedVideo", "interstitial"}));
  for (auto [outcome, expected] : {std::pair{RewardedOutcome::Fill, true}, std::pair{RewardedOutcome::Skip, false}}) {
    answers.clear();
    // Queued before the show, since it decides how the next video ends.
    ads.PushRewarded(outcome);
    m->ShowRewarded(Answer());
    // The length of the video plus two seconds, which covers the one-second wait after the close.
    Run(static_cast<float>(config.ads.rewardedSeconds) + 2);
    EXPECT_EQ(answers, std::vector<bool>{expected});
  }
}

}  // namespace
}  // namespace trelvona
