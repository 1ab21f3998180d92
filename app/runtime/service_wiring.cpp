// Gives each run of the game its platform services: settings, web requests and the URL
// opener, ads, analytics, notifications, haptics; pumps them once per frame and answers
// the script lines that drive them.
#include <chrono>
#include <filesystem>

#include "app/runtime/game_runtime.h"
#include "app/runtime/runtime_wiring.h"
#include "platform/ads/local_ad_provider.h"
#include "platform/analytics/analytics.h"
#include "platform/config/config.h"
#include "platform/engine/log.h"
#include "platform/engine/tween_bridge/tween_bridge.h"
#include "platform/haptics/haptics.h"
#include "platform/notify/notification_service.h"
#include "platform/web/url_opener.h"
#include "platform/web/web_client.h"

namespace trelvona {

namespace {

// A ConfigError does not stop the run: it is logged and a default-constructed Config stands in.
// Exceptions of other types pass through to the caller.
Config LoadSettings(const GameRuntime& rt) {
  // A moved data directory carries its own settings; otherwise the user's.
  std::string dir = rt.options().dataDir.empty() ? Config::DefaultDirectory() : rt.dataDir();
  try {
    return Config::Load(dir);
  } catch (const ConfigError& e) {
    Log::Error(std::string("settings: ") + e.what() + "; using the built-in settings");
    return Config{};
  }
}

}  // namespace

std::string WireServices(GameRuntime& rt) {
  Engine& e = rt.engine();
  bool headless = rt.options().headless;
  UseTweens(e);
  // Settings come first because the web client, the ads and the analytics below are built from
  // them. The engine keeps ownership, and the raw pointers captured by the hooks further down must
  // not be used once it has let the services go.
  auto* config = e.Own(std::make_unique<Config>(LoadSettings(rt)));
  e.SetService<Config>(config);

  auto* web = e.Own(std::make_unique<WebClient>(config->web.timeoutSeconds));
  web->SetScripted(headless);  // headless runs answer requests from `web` lines only
  e.SetService<WebClient>(web);
  auto* opener = e.Own(std::make_unique<UrlOpener>(!headless));
  e.SetService<UrlOpener>(opener);

  auto* ads = e.Own(std::make_unique<LocalAdProvider>(config->ads, rt.options().seed));
  ads->SetScripted(headless);
  e.SetService<LocalAdProvider>(ads);
  // The one provider is registered under both types, so code that looks up AdMediation meets the
  // outcomes queued through the `ad` hook.
  e.SetService<AdMediation>(ads);

  // Stays null when the constructor throws AnalyticsError; the frame hook and the `eventsSince`
  // hook both depend on that to leave analytics out.
  Analytics* analytics = nullptr;
  try {
    analytics = e.Own(std::make_unique<Analytics>(rt.dataDir(), config->analytics));
    e.SetService<Analytics>(analytics);
  } catch (const AnalyticsError& err) {
    Log::Error(std::string("analytics is off: ") + err.what());
  }

  auto* notify = e.Own(std::make_unique<NotificationService>(rt.dataDir()));
  e.SetService<NotificationService>(notify);
  auto* haptics = e.Own(std::make_unique<Haptics>(!headless));
  e.SetService<Haptics>(haptics);

  // The service pointers are captured by value, since these locals are gone when the hook runs.
  // Ads are timed by real time since startup, notifications by the engine clock's system time.
  e.AddFrameHook(FramePhase::BeginFrame, [&e, web, ads, analytics, notify] {
    web->Pump();
    ads->Update(e.time().realtimeSinceStartup);
    if (analytics) analytics->Pump();
    notify->Update(e.clock().SystemTime());
  });

  auto& hooks = rt.hooks();
  // Returns "" when the outcome was queued, otherwise the message to show. Any kind other than
  // "rewarded" is read as an interstitial.
  hooks.ad = [ads](const std::string& kind, const std::string& outcome) -> std::string {
    if (kind == "rewarded") {
      auto o = LocalAdProvider::ParseRewardedOutcome(outcome);
      if (!o) return "unknown rewarded outcome \"" + outcome + "\"";
      ads->PushRewarded(*o);
    } else {
      auto o = LocalAdProvider::ParseInterstitialOutcome(outcome);
      if (!o) return "unknown interstitial outcome \"" + outcome + "\"";
      ads->PushInterstitial(*o);
    }
    return "";
  };
  // For an offline rule the status and body are ignored.
  hooks.web = [web](const std::string& url, int status, const std::string& body, bool offline) -> std::string {
    if (offline)
      web->Script().AddOffline(url);
    else
      web->Script().AddRule(url, status, body);
    return "";
  };
  if (analytics) {
    // `seen` is the caller's cursor and holds an event id, not a count. After events 4 and 5 are
    // returned it is 5; with nothing new it keeps its value.
    hooks.eventsSince = [analytics](size_t& seen) {
      std::vector<std::string> texts;
      auto events = analytics->EventsSince(static_cast<std::int64_t>(seen));
      for (auto& ev : events) {
        texts.push_back(ev.text);
        seen = static_cast<size_t>(ev.id);
      }
      return texts;
    };
  }
  return "";
}

}  // namespace trelvona
