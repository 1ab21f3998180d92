#pragma once
// An engine with real profile stores and the platform packages the game's services use,
// on a fresh temporary directory, pumped once per frame as the runtime pumps them.
// Ads are either the scripted local provider or, for exact event timing, a hand-driven
// SDK whose events the test emits itself.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/local_ad_provider.h"
#include "platform/analytics/analytics.h"
#include "platform/config/config.h"
#include "platform/haptics/haptics.h"
#include "platform/notify/notification_service.h"
#include "platform/web/url_opener.h"
#include "platform/web/web_client.h"
#include "tests/core/core_fixture.h"

namespace trelvona {

// An SDK whose answers the test sets and whose events the test emits.
class HandDrivenAds : public AdMediation {
 public:
  bool rewardedAvailable = true;
  bool interstitialReady = true;
  int rewardedShows = 0, interstitialShows = 0, interstitialLoads = 0, inits = 0;
  std::vector<bool> pauses;
  void Init(const std::string&, const std::vector<std::string>&) override { ++inits; }
  void ValidateIntegration() override {}
  void LoadInterstitial() override { ++interstitialLoads; }
  bool IsInterstitialReady() override { return interstitialReady; }
  void ShowInterstitial() override { ++interstitialShows; }
  bool IsRewardedVideoAvailable() override { return rewardedAvailable; }
  void ShowRewardedVideo() override { ++rewardedShows; }
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  void Update(double) override {}
};

class GameServicesFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    engine.SetService<Config>(&config);
    web = std::make_unique<WebClient>(5.0);
    engine.SetService<WebClient>(web.get());
    engine.SetService<UrlOpener>(&opener);
    ads.SetScripted(true);
    engine.SetService<LocalAdProvider>(&ads);
    engine.SetService<AdMediation>(&ads);
    analytics = std::make_unique<Analytics>((dir / "analytics").string());
    engine.SetService<Analytics>(analytics.get());
    notify = std::make_unique<NotificationService>(
        (dir / "notify").string(),
        [this](const Notification& n, const NotificationChannel*) { delivered.push_back(n); });
    engine.SetService<NotificationService>(notify.get());
    engine.SetService<Haptics>(&haptics);
    engine.AddFrameHook(FramePhase::BeginFrame, [this] {
      web->Pump();
      if (engine.Service<AdMediation>() == &ads) ads.Update(engine.time().realtimeSinceStartup);
    });
  }
  void TearDown() override {
    // Components let go of the packages in OnDestroy; the packages are members of this
    // class and die before the base's engine, so the objects go first.
    for (GameObject* root : engine.Roots()) engine.Destroy(root);
    engine.Tick(0);
    CoreFixture::TearDown();
  }
  // Swaps the scripted provider for the hand-driven SDK; call before any ADSManager starts.
  void UseHandDrivenAds() { engine.SetService<AdMediation>(&hand); }

  // Frames of exactly `dt` real seconds for `seconds`.
  void Run(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) engine.Tick(dt);
  }

  std::vector<std::string> EventTexts() const {
    std::vector<std::string> out;
    for (auto& e : analytics->EventsSince(0)) out.push_back(e.text);
    return out;
  }

  Config config;
  std::unique_ptr<WebClient> web;
  UrlOpener opener{false};
  LocalAdProvider ads;
  HandDrivenAds hand;
  std::unique_ptr<Analytics> analytics;
  std::unique_ptr<NotificationService> notify;
  std::vector<Notification> delivered;
  Haptics haptics{false};
};

}  // namespace trelvona
