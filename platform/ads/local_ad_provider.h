#pragma once
// An ad provider that runs on this machine: an ad is a full-screen state that lasts its
// configured real time, which the window build draws with a close control. Fill and
// failures follow the configured rates, or, in scripted mode (headless runs), queues of
// outcomes per kind. In scripted mode an empty queue means "no fill".
//
// Rewarded video, watched to the end: opened, started, ended, rewarded, closed.
// Closed early (Close() or a scripted skip): opened, started, closed, no reward.
// Interstitial: opened, show succeeded, closed.
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_mediation.h"
#include "platform/config/config.h"

namespace trelvona {

enum class AdKind { None, Rewarded, Interstitial };
enum class RewardedOutcome { Fill, NoFill, Skip, Fail };
enum class InterstitialOutcome { Fill, NoFill, Fail };

class LocalAdProvider : public AdMediation {
 public:
  explicit LocalAdProvider(const AdsSettings& settings = {}, unsigned seed = 1);

  void Init(const std::string& appKey, const std::vector<std::string>& adUnits) override;
  void ValidateIntegration() override;
  void LoadInterstitial() override;
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  bool IsRewardedVideoAvailable() override;
  void ShowRewardedVideo() override;
  void OnApplicationPause(bool paused) override;
  void Update(double realNow) override;

  // Scripted outcomes. A `nofill` answers one readiness/availability query; the other
  // outcomes are used by the next show.
  void SetScripted(bool scripted) { scripted_ = scripted; }
  void PushRewarded(RewardedOutcome outcome) { rewardedScript_.push_back(outcome); }
  void PushInterstitial(InterstitialOutcome outcome) { interstitialScript_.push_back(outcome); }
  static std::optional<RewardedOutcome> ParseRewardedOutcome(std::string_view word);
  static std::optional<InterstitialOutcome> ParseInterstitialOutcome(std::string_view word);

  // What the window draws while an ad is on screen.
  bool IsShowing() const { return showing_ != AdKind::None; }
  AdKind ShowingKind() const { return showing_; }
  double TimeLeft() const;
  // The close control. A rewarded video closed before its end earns nothing.
  void Close() { closeRequested_ = IsShowing(); }
  void Click() { clickRequested_ = IsShowing(); }

  bool Initialized() const { return initialized_; }
  const std::string& AppKey() const { return appKey_; }
  const std::vector<std::string>& AdUnits() const { return adUnits_; }
  bool Paused() const { return paused_; }

 private:
  bool Chance(double rate);
  // The outcome of the next show: from the script, or from the configured rates.
  template <typename Outcome>
  Outcome NextOutcome(std::deque<Outcome>& script, bool filled);
  // Uses up a scripted `nofill` at the front; true when there was one.
  template <typename Outcome>
  bool TakeNoFill(std::deque<Outcome>& script);
  bool PeekRewardedAvailable() const;
  void Later(std::function<void()> step) { pending_.push_back(std::move(step)); }
  void Begin(AdKind kind, double seconds, bool skip);
  void Finish();

  AdsSettings settings_;
  std::mt19937 random_;
  bool scripted_ = false;
  bool initialized_ = false;
  bool paused_ = false;
  std::string appKey_;
  std::vector<std::string> adUnits_;
  std::deque<RewardedOutcome> rewardedScript_;
  std::deque<InterstitialOutcome> interstitialScript_;

  bool interstitialLoaded_ = false;
  bool rewardedFilled_ = false;  // unscripted: whether a rewarded video is on hand
  std::optional<bool> reportedAvailability_;

  std::vector<std::function<void()>> pending_;  // emitted at the next Update
  AdKind showing_ = AdKind::None;
  double duration_ = 0;
  double elapsed_ = 0;
  bool skip_ = false;
  bool openedThisFrame_ = false;
  bool closeRequested_ = false;
  bool clickRequested_ = false;
  std::optional<double> lastNow_;
};

}  // namespace trelvona
