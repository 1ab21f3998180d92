/*
 * Runs the game's ads on top of the mediation SDK. Start() initialises the agent, connects the
 * event handlers and loads the first interstitial. A show call saves the listener volume in
 * gameVolume and mutes the game, and SDK events then decide how the ad ends. Interstitials end
 * directly in FinishInterstitial(), while rewarded videos end in a coroutine that polls two flags
 * set by the handlers. Busy() covers both kinds, so they never overlap and can share the one saved
 * volume.
 */
#include "game/services/ads_manager.h"

#include <utility>

#include "game/core/keep_first.h"
#include "platform/ads/ad_mediation.h"
#include "platform/config/config.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace trelvona {

namespace {
constexpr const char* kTag = "Tovanu : ";
void Say(const std::string& what) { Log::Debug(kTag + what); }

// An answer meant for a component reaches it only while it is there.
ADSManager::Callback ForRequester(ADSManager::Callback callback, Component* requester) {
  // With no requester there is no lifetime to watch, so the callback goes through unwrapped.
  if (!requester || !callback) return callback;
  // The requester is tested when the answer arrives, not when the ad is asked for.
  return [callback = std::move(callback), requester = Ref<Component>(requester)](bool ok) {
    if (requester) callback(ok);
  };
}
}  // namespace

void ADSManager::Describe(Fields& f) {
  f.field("gameVolume", gameVolume);
  f.field("isVideoClosed", isVideoClosed);
  f.field("isVideoRewarded", isVideoRewarded);
  f.op("ShowInterstitial", &ADSManager::ShowInterstitialFromWidget);
  f.property("busy", [this] { return Value::Bool(Busy()); });
}

// Looked up on each call instead of being kept, so a replaced or removed agent is noticed.
AdMediation* ADSManager::Agent() const { return engine().Service<AdMediation>(); }

void ADSManager::Awake() { KeepFirstAcrossLoads(*this); }

void ADSManager::Start() {
  // Only the registered instance may go on, or a second copy would initialise the SDK again and
  // handle each event twice.
  if (engine().Instance<ADSManager>() != this) return;
  AdMediation* sdk = Agent();
  if (!sdk) {
    Log::Debug("ADSManager: no ad SDK agent; rewarded videos answer false");
    return;
  }
  auto* config = engine().Service<Config>();
  AdsSettings settings = config ? config->ads : AdsSettings{};
  // The configured key wins; an empty one, also the case when there is no Config service and the
  // default is empty, falls back to the constant.
  std::string appKey = settings.appKey.empty() ? std::string(AppKey) : settings.appKey;
  sdk->Init(appKey, {settings.rewardedVideoUnit, settings.interstitialUnit});
  sdk->ValidateIntegration();
  // The handlers are connected before the first load, so its ready or failed event is heard.
  Subscribe(*sdk);
  LoadInterstitial();
}

void ADSManager::OnDestroy() {
  // The handlers capture this object, so they have to be disconnected before it goes away.
  Unsubscribe();
  ReleaseKept(*this);
}

void ADSManager::OnApplicationPause(bool paused) {
  // Only the registered instance passes the pause on, so a second copy does not report it again.
  if (engine().Instance<ADSManager>() != this) return;
  if (AdMediation* sdk = Agent()) sdk->OnApplicationPause(paused);
}

void ADSManager::Subscribe(AdMediation& sdk) {
  AdEvents& e = sdk.events;
  // Connects one handler and records how to undo it, so Unsubscribe() needs no list of signals of
  // its own.
  auto add = [this](auto& signal, auto handler) {
    int id = signal.Subscribe(handler);
    // Holds a reference to a signal inside the agent, so it may only run while that agent still
    // exists.
    unsubscribers_.push_back([&signal, id] { signal.Unsubscribe(id); });
  };
  add(e.rewardedVideoOpened, [this] { RewardedVideoAdOpenedEvent(); });
  add(e.rewardedVideoClicked, [this](const AdPlacement& p) { RewardedVideoAdClickedEvent(p); });
  add(e.rewardedVideoClosed, [this] { RewardedVideoAdClosedEvent(); });
  add(e.rewardedVideoAvailabilityChanged, [this](bool a) { RewardedVideoAvailabilityChangedEvent(a); });
  add(e.rewardedVideoStarted, [this] { RewardedVideoAdStartedEvent(); });
  add(e.rewardedVideoEnded, [this] { RewardedVideoAdEndedEvent(); });
  add(e.rewardedVideoRewarded, [this](const AdPlacement& p) { RewardedVideoAdRewardedEvent(p); });
  add(e.rewardedVideoShowFailed, [this](const AdError& err) { RewardedVideoAdShowFailedEvent(err); });
  add(e.interstitialReady, [this] { InterstitialAdReadyEvent(); });
  add(e.interstitialLoadFailed, [this](const AdError& err) { InterstitialAdLoadFailedEvent(err); });
  add(e.interstitialShowSucceeded, [this] { InterstitialAdShowSucceededEvent(); });
  add(e.interstitialShowFailed, [this](const AdError& err) { InterstitialAdShowFailedEvent(err); });
  add(e.interstitialClicked, [this] { InterstitialAdClickedEvent(); });
  add(e.interstitialOpened, [this] { InterstitialAdOpenedEvent(); });
  add(e.interstitialClosed, [this] { InterstitialAdClosedEvent(); });
  // Remembers which agent the undo steps belong to, for the comparison in Unsubscribe().
  subscribedTo_ = &sdk;
}

void ADSManager::Unsubscribe() {
  // The agent may have been replaced or removed since Start; its signals then belong to
  // an object we must not touch.
  if (subscribedTo_ && subscribedTo_ == Agent()) {
    for (auto& undo : unsubscribers_) undo();
  }
  // Dropped even when they were not run, since they refer to signals of the earlier agent.
  unsubscribers_.clear();
  subscribedTo_ = nullptr;
}

void ADSManager::LoadInterstitial() {
  if (AdMediation* sdk = Agent()) sdk->LoadInterstitial();
}

// If no ad can be shown, this returns without calling the callback, unlike ShowRewarded(), which
// answers false.
void ADSManager::ShowInterstitial(Callback callback, Component* requester) {
  AdMediation* sdk = Agent();
  // While another ad of ours is up, its saved volume is the one to restore; saving the
  // muted volume again would leave the game silent afterwards.
  if (!sdk || Busy() || !sdk->IsInterstitialReady()) return;
  showInterstitialAction = ForRequester(std::move(callback), requester);
  // Set before the SDK call, because FinishInterstitial() ignores events that arrive while this is
  // false.
  interstitialShowing_ = true;
  gameVolume = engine().listenerVolume;
  engine().listenerVolume = 0;
  sdk->ShowInterstitial();
}

void ADSManager::ShowRewarded(Callback callback, Component* requester) {
  AdMediation* sdk = Agent();
  if (!sdk || Busy() || !sdk->IsRewardedVideoAvailable()) {
    // A refusal is answered inside this call, so the caller's callback can run before
    // ShowRewarded() returns.
    if (callback) callback(false);
    return;
  }
  rewardedCallback_ = ForRequester(std::move(callback), requester);
  StartCoroutine(RewardedRoutine());
}

// Carries one rewarded video from muting to its answer. The SDK reports through events, so the
// routine waits for isVideoClosed, set by both the closed and the show-failed handler, and then
// reads isVideoRewarded.
Routine ADSManager::RewardedRoutine() {
  rewardedRunning_ = true;
  gameVolume = engine().listenerVolume;
  engine().listenerVolume = 0;
  // Both flags are cleared before the video is shown. A leftover close would end the wait at once,
  // and a leftover reward would count for this video too.
  isVideoClosed = false;
  isVideoRewarded = false;
  if (AdMediation* sdk = Agent()) sdk->ShowRewardedVideo();
  while (!isVideoClosed) co_await NextFrame{};
  // A reward event that comes just after the close still counts.
  co_await RealtimeSeconds{1};
  Callback callback = std::exchange(rewardedCallback_, nullptr);
  rewardedRunning_ = false;
  if (callback) callback(isVideoRewarded);
  engine().listenerVolume = gameVolume;
}

void ADSManager::SetGameVolume(float volume) {
  if (Busy())
    gameVolume = volume;
  else
    engine().listenerVolume = volume;
}

// Ends an interstitial once. The first closed or show-failed event does the work; a later one
// finds the flag cleared and returns.
void ADSManager::FinishInterstitial(bool shown) {
  if (!interstitialShowing_) return;
  // Volume and flag are put back before the callback runs. If the game played at 0.8, a callback
  // that starts another ad then saves 0.8 and not the muted 0.
  engine().listenerVolume = gameVolume;
  interstitialShowing_ = false;
  // The member is emptied before the call, so an action stored by a new ad inside the callback is
  // not wiped afterwards.
  Callback action = std::exchange(showInterstitialAction, nullptr);
  if (action) action(shown);
}

// ---- SDK events ------------------------------------------------------------------

void ADSManager::RewardedVideoAdOpenedEvent() { Say("RewardedVideoAdOpenedEvent"); }

void ADSManager::RewardedVideoAdClickedEvent(const AdPlacement&) { Say("RewardedVideoAdClickedEvent"); }

void ADSManager::RewardedVideoAdClosedEvent() {
  Say("RewardedVideoAdClosedEvent");
  // Lets RewardedRoutine() leave its wait; the answer follows after its one-second grace period.
  isVideoClosed = true;
}

void ADSManager::RewardedVideoAvailabilityChangedEvent(bool available) {
  Say(std::string("RewardedVideoAvailabilityChangedEvent : ") + (available ? "True" : "False"));
}

void ADSManager::RewardedVideoAdStartedEvent() { Say("RewardedVideoAdStartedEvent"); }

void ADSManager::RewardedVideoAdEndedEvent() { Say("RewardedVideoAdEndedEvent"); }

void ADSManager::RewardedVideoAdRewardedEvent(const AdPlacement&) {
  Say("RewardedVideoAdRewardedEvent");
  // Only noted here. The requester hears of it when RewardedRoutine() answers, so the reward may
  // arrive before the close or shortly after it.
  isVideoRewarded = true;
}

void ADSManager::RewardedVideoAdShowFailedEvent(const AdError&) {
  Say("RewardedVideoAdShowFailedEvent");
  // A failed show counts as closed without a reward, so the routine stops waiting and answers
  // false.
  isVideoClosed = true;
  isVideoRewarded = false;
}

void ADSManager::InterstitialAdReadyEvent() { Say("InterstitialAdReadyEvent"); }

void ADSManager::InterstitialAdLoadFailedEvent(const AdError& error) {
  Say("InterstitialAdLoadFailedEvent : " + error.ToString());
}

void ADSManager::InterstitialAdShowSucceededEvent() { Say("InterstitialAdShowSucceededEvent"); }

void ADSManager::InterstitialAdShowFailedEvent(const AdError& error) {
  Say("InterstitialAdShowFailedEvent : " + error.ToString());
  FinishInterstitial(false);
}

void ADSManager::InterstitialAdClickedEvent() { Say("InterstitialAdClickedEvent"); }

void ADSManager::InterstitialAdOpenedEvent() { Say("InterstitialAdOpenedEvent"); }

void ADSManager::InterstitialAdClosedEvent() {
  // The closed ad is settled first, then the next one is loaded so that it can be ready for a
  // later show.
  FinishInterstitial(true);
  LoadInterstitial();
}

}  // namespace trelvona
