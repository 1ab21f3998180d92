#pragma once
// The ad mediation SDK as the game sees it: initialise, interstitials, rewarded videos,
// app pause, and fifteen events. Events are emitted only from Update(), which the engine
// calls once per frame on the main thread with its real (unscaled) time.
#include <string>
#include <vector>

#include "platform/ads/ad_signal.h"

namespace trelvona {

struct AdError {
  int code = 0;
  std::string description;
  std::string ToString() const;  // "code: N, description: TEXT"
};

struct AdPlacement {
  std::string name;
  std::string rewardName;
  int rewardAmount = 0;
};

// In the order the ad manager subscribes them.
struct AdEvents {
  AdSignal<> rewardedVideoOpened;
  AdSignal<const AdPlacement&> rewardedVideoClicked;
  AdSignal<> rewardedVideoClosed;
  AdSignal<bool> rewardedVideoAvailabilityChanged;
  AdSignal<> rewardedVideoStarted;
  AdSignal<> rewardedVideoEnded;
  AdSignal<const AdPlacement&> rewardedVideoRewarded;
  AdSignal<const AdError&> rewardedVideoShowFailed;
  AdSignal<> interstitialReady;
  AdSignal<const AdError&> interstitialLoadFailed;
  AdSignal<> interstitialShowSucceeded;
  AdSignal<const AdError&> interstitialShowFailed;
  AdSignal<> interstitialClicked;
  AdSignal<> interstitialOpened;
  AdSignal<> interstitialClosed;
};

class AdMediation {
 public:
  virtual ~AdMediation();

  // The process-wide SDK agent; null when no ad provider is installed.
  static AdMediation* Agent();
  static void SetAgent(AdMediation* agent);

  // Ad units in the order rewarded video, interstitial.
  virtual void Init(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
  virtual void ValidateIntegration() = 0;
  virtual void LoadInterstitial() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo() = 0;
  virtual void OnApplicationPause(bool paused) = 0;
  virtual void Update(double realNow) = 0;

  AdEvents events;
};

}  // namespace trelvona
