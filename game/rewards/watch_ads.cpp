/*
 * Pays money for a rewarded video, then holds the button back until WaitTime has passed. The
 * stored date drives everything: UpdateWatchAdsButtonStatus() parses it into lastWatchAdsDate, and
 * Update() draws the countdown from that value. The button itself is refreshed at start, on a
 * repeating timer and right after a paid video.
 */
#include "game/rewards/watch_ads.h"

#include <cmath>
#include <cstdio>

#include "game/core/amount_text.h"
#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/services/ads_manager.h"
#include "platform/engine/device_clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void WatchAds::Describe(Fields& f) {
  f.field("watchAdsButton", watchAdsButton);
  f.field("timeText", timeText);
  f.field("watchAdText", watchAdText);
  f.field("moneyText", moneyText);
  f.field("time", time);
  f.property("lastWatchAdsDate", [this] {
    return Value::String(lastWatchAdsDate ? DeviceClock::FromSeconds(*lastWatchAdsDate).Format("yyyy-MM-dd HH:mm:ss")
                                          : "");
  });
  f.op("OnClickButton", &WatchAds::OnClickButton);
  f.op("UpdateWatchAdsButtonStatus", &WatchAds::UpdateWatchAdsButtonStatus);
  f.op("CustomUpdate", &WatchAds::CustomUpdate);
}

void WatchAds::Start() {
  UpdateWatchAdsButtonStatus();
  // The repeat is what turns the button back on after a rest, so it can lag the end of the
  // countdown by up to about two seconds.
  InvokeRepeating([this] { CustomUpdate(); }, 2, 2);
}

void WatchAds::CustomUpdate() { UpdateWatchAdsButtonStatus(); }

// Without a date this returns the whole clock reading, so Update() checks that there is a date
// first.
double WatchAds::Elapsed() const { return engine().clock().Seconds() - lastWatchAdsDate.value_or(0); }

void WatchAds::UpdateWatchAdsButtonStatus() {
  std::string stored = SecurePrefs(*this).GetString(keys::kLastWatchAdsDate, "");
  bool available = true;
  if (!stored.empty()) {
    LocalDateTime t;
    if (DeviceClock::Parse(stored, t)) {
      lastWatchAdsDate = DeviceClock::ToSeconds(t);
      // A video paid 100 seconds ago gives 100 >= 180, so the button stays off. At exactly 180 it
      // comes on, matching the < in Update().
      available = Elapsed() >= WaitTime;
    } else {
      // Not a time we wrote; nothing to count down from.
      Log::Debug("LastWatchAdsDate \"" + stored + "\" is not a date and time");
      lastWatchAdsDate.reset();
    }
  }
  if (watchAdsButton) watchAdsButton->interactable = available;
}

std::string WatchAds::Countdown(double remaining) {
  // For 125.7 seconds, 125.7 / 60 floors to 2 and the remainder 5.7 floors to 5, giving "02:05".
  int minutes = static_cast<int>(std::floor(std::fmod(remaining, 3600.0) / 60.0));
  int seconds = static_cast<int>(std::floor(std::fmod(remaining, 60.0)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes, seconds);
  return buffer;
}

void WatchAds::Update() {
  bool resting = lastWatchAdsDate && Elapsed() < WaitTime;
  if (watchAdText) watchAdText->gameObject()->SetActive(!resting);
  if (timeText) {
    timeText->gameObject()->SetActive(resting);
    timeText->text = resting ? Countdown(WaitTime - Elapsed()) : "";
  }
}

void WatchAds::OnClickButton() {
  ADSManager* ads = ADSManager::Instance(engine());
  if (!ads) return;
  ads->ShowRewarded(
      [this](bool rewarded) {
        if (!rewarded) return;
        SecureStore& secure = SecurePrefs(*this);
        secure.SetString(keys::kLastWatchAdsDate, engine().clock().Now().Format("yyyy-MM-dd HH:mm:ss"));
        // Reads back the date stored just above, so the button goes off and the countdown starts
        // at once.
        UpdateWatchAdsButtonStatus();
        secure.SetInt(keys::kMoney, secure.GetInt(keys::kMoney, 0) + kReward);
        if (moneyText) moneyText->text = AmountText(secure.GetInt(keys::kMoney, 0));
      },
      this);
}

}  // namespace trelvona
