/*
 * Simulates an ad network inside the process. Load and show calls settle their outcome at once,
 * from random rates or from a scripted queue, but only queue a step for later. Update() runs those
 * steps, advances the clock of the ad on screen, finishes it when due and last of all reports a
 * change in rewarded availability. The availability and readiness queries are not pure reads: in
 * scripted mode they can use up an entry of the same queue the shows draw from, so the order of
 * queries and shows matters.
 */
#include "platform/ads/local_ad_provider.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

const AdPlacement kRewardedPlacement{"DefaultRewardedVideo", "Virtual Item", 1};
const AdError kNoFill{509, "No ads to show"};
const AdError kShowFailed{520, "Ad failed to show"};
const AdError kNotInitialised{508, "Ads are not initialised"};

}  // namespace

// The seed fixes the sequence of draws, so the same calls in the same order repeat the same
// outcomes.
LocalAdProvider::LocalAdProvider(const AdsSettings& settings, unsigned seed) : settings_(settings), random_(seed) {}

// Matching is exact and case-sensitive; an unknown word comes back as nullopt for the caller to
// deal with.
std::optional<RewardedOutcome> LocalAdProvider::ParseRewardedOutcome(std::string_view word) {
  if (word == "fill") return RewardedOutcome::Fill;
  if (word == "nofill") return RewardedOutcome::NoFill;
  if (word == "skip") return RewardedOutcome::Skip;
  if (word == "fail") return RewardedOutcome::Fail;
  return std::nullopt;
}

std::optional<InterstitialOutcome> LocalAdProvider::ParseInterstitialOutcome(std::string_view word) {
  if (word == "fill") return InterstitialOutcome::Fill;
  if (word == "nofill") return InterstitialOutcome::NoFill;
  if (word == "fail") return InterstitialOutcome::Fail;
  return std::nullopt;
}

// The draw lies in [0, 1), so a rate of 0 cannot succeed and a rate of 1 cannot miss.
bool LocalAdProvider::Chance(double rate) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < rate; }

// Before Init the answer is NoFill and the script keeps its entries. A script overrides `filled`
// and loses one entry per show. Without a script the failure rate applies only to an ad that is on
// hand: with a fill rate of 0.8 and a failure rate of 0.1, about 0.8 * 0.9 = 0.72 of load-and-show
// rounds succeed.
template <typename Outcome>
Outcome LocalAdProvider::NextOutcome(std::deque<Outcome>& script, bool filled) {
  if (!initialized_) return Outcome::NoFill;
  if (scripted_) {
    if (script.empty()) return Outcome::NoFill;
    Outcome next = script.front();
    script.pop_front();
    return next;
  }
  if (!filled) return Outcome::NoFill;
  return Chance(settings_.failureRate) ? Outcome::Fail : Outcome::Fill;
}

// With the script [NoFill, Fill], the first query pops NoFill and answers "no"; the second sees
// Fill, answers "yes" and leaves it for the show. Polling before Init or during an ad uses up
// nothing.
template <typename Outcome>
bool LocalAdProvider::TakeNoFill(std::deque<Outcome>& script) {
  if (!scripted_ || !initialized_ || IsShowing() || script.empty() || script.front() != Outcome::NoFill) {
    return false;
  }
  script.pop_front();
  return true;
}

void LocalAdProvider::Init(const std::string& appKey, const std::vector<std::string>& adUnits) {
  appKey_ = appKey;
  adUnits_ = adUnits;
  initialized_ = true;
  // Rewarded videos have no load call, so their stock is drawn here and again after each
  // unscripted one finishes.
  rewardedFilled_ = Chance(settings_.fillRate);
  Log::Debug("ads: local provider initialised with " + std::to_string(adUnits.size()) + " ad units");
}

void LocalAdProvider::ValidateIntegration() {
  // The key is not printed: only whether one is present.
  Log::Debug(std::string("ads: integration ") + (initialized_ ? "initialised" : "not initialised") + ", app key " +
             (appKey_.empty() ? "missing" : "present") + ", " + std::to_string(adUnits_.size()) + " ad units");
}

void LocalAdProvider::LoadInterstitial() {
  if (!initialized_) {
    Later([this] { events.interstitialLoadFailed.Emit(kNotInitialised); });
    return;
  }
  bool filled;
  if (scripted_) {
    // Only peeks: a nofill stays for the readiness query to pop, and the other outcomes stay for
    // the show.
    filled = !interstitialScript_.empty() && interstitialScript_.front() != InterstitialOutcome::NoFill;
  } else {
    filled = Chance(settings_.fillRate);
  }
  // The result is already decided, but the flag changes only when the step runs, just before its
  // event. In scripted mode the queue itself is the stock, so the flag is left alone.
  Later([this, filled] {
    if (!scripted_) interstitialLoaded_ = filled;
    if (filled) {
      events.interstitialReady.Emit();
    } else {
      events.interstitialLoadFailed.Emit(kNoFill);
    }
  });
}

bool LocalAdProvider::IsInterstitialReady() {
  // A popped nofill settles this query even if a fill is next in line. A scripted fail counts as
  // ready, because that failure is meant to surface at the show.
  if (TakeNoFill(interstitialScript_) || !initialized_ || IsShowing()) return false;
  return scripted_ ? !interstitialScript_.empty() : interstitialLoaded_;
}

void LocalAdProvider::ShowInterstitial() {
  if (IsShowing()) return;
  InterstitialOutcome outcome = NextOutcome(interstitialScript_, interstitialLoaded_);
  // The loaded ad is spent whatever the outcome, so an unscripted show needs a new load before it
  // can fill again.
  interstitialLoaded_ = false;
  switch (outcome) {
    case InterstitialOutcome::Fill:
      Later([this] {
        Begin(AdKind::Interstitial, settings_.interstitialSeconds, false);
        events.interstitialOpened.Emit();
        events.interstitialShowSucceeded.Emit();
      });
      break;
    case InterstitialOutcome::NoFill:
      Later([this] { events.interstitialShowFailed.Emit(initialized_ ? kNoFill : kNotInitialised); });
      break;
    case InterstitialOutcome::Fail: Later([this] { events.interstitialShowFailed.Emit(kShowFailed); }); break;
  }
}

// Gives the rewarded answer without popping a nofill, so Update() can ask on every frame and leave
// the script intact.
bool LocalAdProvider::PeekRewardedAvailable() const {
  if (!initialized_ || IsShowing()) return false;
  if (!scripted_) return rewardedFilled_;
  return !rewardedScript_.empty() && rewardedScript_.front() != RewardedOutcome::NoFill;
}

bool LocalAdProvider::IsRewardedVideoAvailable() { return !TakeNoFill(rewardedScript_) && PeekRewardedAvailable(); }

void LocalAdProvider::ShowRewardedVideo() {
  if (IsShowing()) return;
  // rewardedFilled_ is not cleared here: after a failed show the video is still on hand for
  // another try.
  RewardedOutcome outcome = NextOutcome(rewardedScript_, rewardedFilled_);
  switch (outcome) {
    case RewardedOutcome::Fill:
    case RewardedOutcome::Skip:
      Later([this, skip = outcome == RewardedOutcome::Skip] {
        // State is set before the events go out, so their handlers already see this ad as showing.
        Begin(AdKind::Rewarded, settings_.rewardedSeconds, skip);
        events.rewardedVideoOpened.Emit();
        events.rewardedVideoStarted.Emit();
      });
      break;
    case RewardedOutcome::NoFill:
      Later([this] { events.rewardedVideoShowFailed.Emit(initialized_ ? kNoFill : kNotInitialised); });
      break;
    case RewardedOutcome::Fail: Later([this] { events.rewardedVideoShowFailed.Emit(kShowFailed); }); break;
  }
}

void LocalAdProvider::OnApplicationPause(bool paused) { paused_ = paused; }

double LocalAdProvider::TimeLeft() const { return IsShowing() ? std::max(0.0, duration_ - elapsed_) : 0.0; }

// Drops close and click requests left from an earlier ad. openedThisFrame_ keeps Update() from
// charging this ad for time that passed before it opened.
void LocalAdProvider::Begin(AdKind kind, double seconds, bool skip) {
  showing_ = kind;
  duration_ = seconds;
  elapsed_ = 0;
  skip_ = skip;
  openedThisFrame_ = true;
  closeRequested_ = false;
  clickRequested_ = false;
}

void LocalAdProvider::Finish() {
  AdKind kind = showing_;
  bool watched = !skip_ && elapsed_ >= duration_;
  showing_ = AdKind::None;
  closeRequested_ = false;
  if (kind == AdKind::Interstitial) {
    events.interstitialClosed.Emit();
    return;
  }
  if (watched) {
    events.rewardedVideoEnded.Emit();
    events.rewardedVideoRewarded.Emit(kRewardedPlacement);
  }
  events.rewardedVideoClosed.Emit();
  if (!scripted_) rewardedFilled_ = Chance(settings_.fillRate);
}

void LocalAdProvider::Update(double realNow) {
  // The first call has no earlier time to compare with and counts as 0; a clock that steps back
  // also counts as 0 instead of lengthening the ad.
  double dt = lastNow_ ? std::max(0.0, realNow - *lastNow_) : 0.0;
  lastNow_ = realNow;
  // Must come before the steps run, since Begin() sets the flag again for an ad opening now.
  openedThisFrame_ = false;

  // Steps queued by calls since the last frame; a step may queue more for the next one.
  auto steps = std::exchange(pending_, {});
  // The queue was swapped out first because a handler may call Later(), and growing a vector while
  // walking it would invalidate the loop.
  for (auto& step : steps) step();

  if (IsShowing() && !openedThisFrame_) {
    // lastNow_ moves on even while paused, so time measured during a pause is dropped and not
    // caught up afterwards.
    if (!paused_) elapsed_ += dt;
    if (clickRequested_) {
      clickRequested_ = false;
      if (showing_ == AdKind::Rewarded) {
        events.rewardedVideoClicked.Emit(kRewardedPlacement);
      } else {
        events.interstitialClicked.Emit();
      }
    }
    // A scripted skip is the player closing the video on the frame after it appeared.
    if (skip_ || closeRequested_ || elapsed_ >= duration_) Finish();
  }

  // reportedAvailability_ starts empty, so the first Update() after Init reports even a "no". An
  // opening ad makes this false; once it closes, a filled stock makes it true again.
  bool available = PeekRewardedAvailable();
  if (initialized_ && reportedAvailability_ != available) {
    reportedAvailability_ = available;
    events.rewardedVideoAvailabilityChanged.Emit(available);
  }
}

}  // namespace trelvona
