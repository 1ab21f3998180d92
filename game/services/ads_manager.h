#pragma once
// The game's one door to the ad mediation SDK: keeps an interstitial loaded, shows
// interstitials and rewarded videos, and mutes the game while an ad plays. Lives for the
// whole run; a copy that arrives with a later scene removes itself.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace trelvona {

class AdMediation;
struct AdError;
struct AdPlacement;

class ADSManager : public Component {
  TRELVONA_COMPONENT(ADSManager)
 public:
  using Callback = std::function<void(bool)>;

  static ADSManager* Instance(Engine& engine) { return engine.Instance<ADSManager>(); }
  static constexpr const char* AppKey = "7d40ac3f1";

  float gameVolume = 1;
  Callback showInterstitialAction;
  bool isVideoClosed = false;
  bool isVideoRewarded = false;

  void Describe(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // `requester`, when given, is the component the answer is for: if it is destroyed
  // before the answer comes (a scene change during the ad), the callback is dropped
  // instead of running on a dead object.
  void ShowInterstitial(Callback callback = nullptr, Component* requester = nullptr);
  // Answers exactly once with whether the video earned its reward.
  void ShowRewarded(Callback callback, Component* requester = nullptr);

  // Whether an ad of ours is on screen (the rewarded flow lasts until its answer).
  bool Busy() const { return rewardedRunning_ || interstitialShowing_; }
  // Sets the game's sound volume. While an ad is up the ad stays silent and this is the
  // volume it gives back when it ends: a scene that starts under the ad must not turn the
  // sound on over it.
  void SetGameVolume(float volume);

  // The fifteen SDK event handlers, in subscription order.
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdClickedEvent(const AdPlacement& placement);
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available);
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const AdPlacement& placement);
  void RewardedVideoAdShowFailedEvent(const AdError& error);
  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();

 private:
  AdMediation* Agent() const;
  void LoadInterstitial();
  void Subscribe(AdMediation& sdk);
  void Unsubscribe();
  void FinishInterstitial(bool shown);
  Routine RewardedRoutine();
  // Bound to widgets: an interstitial with no callback.
  void ShowInterstitialFromWidget() { ShowInterstitial(); }

  AdMediation* subscribedTo_ = nullptr;
  std::vector<std::function<void()>> unsubscribers_;
  bool rewardedRunning_ = false;
  bool interstitialShowing_ = false;
  Callback rewardedCallback_;
};

}  // namespace trelvona
