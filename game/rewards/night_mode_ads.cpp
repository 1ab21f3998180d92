/*
 * Shows each night entry as locked or open from the secure store, and offers a rewarded video to
 * open one. Check() reads the same keys that the video's answer writes, so it runs at start and
 * again after a reward.
 */
#include "game/rewards/night_mode_ads.h"

#include "game/core/profile.h"
#include "game/services/ads_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"

namespace trelvona {

void NightModeAds::Describe(Fields& f) {
  f.field("buttons", buttons);
  f.op("Check", &NightModeAds::Check);
  f.op("OnClickButton", &NightModeAds::OnClickButton);
}

void NightModeAds::Start() { Check(); }

void NightModeAds::Check() {
  SecureStore& secure = SecurePrefs(*this);
  for (GameObject* entry : buttons) {
    if (!entry) continue;
    // A key that was never written reads as 0, which leaves the entry locked.
    bool unlocked = secure.GetInt(entry->name(), 0) == 1;
    if (GameObject* lock = entry->GetChild(0)) lock->SetActive(!unlocked);
    if (auto* button = entry->GetComponent<Button>()) button->set_enabled(unlocked);
  }
}

void NightModeAds::OnClickButton(const std::string& name) {
  ADSManager* ads = ADSManager::Instance(engine());
  if (!ads || name.empty()) return;
  ads->ShowRewarded(
      [this, name](bool rewarded) {
        SecurePrefs(*this).SetInt(name, rewarded ? 1 : 0);
        if (!rewarded) return;
        // Runs before the press below, so the entry's button is already enabled when it is
        // pressed.
        Check();
        // The tap the video paid for goes through: night free drive starts, a night
        // family opens.
        for (GameObject* entry : buttons)
          if (entry && entry->name() == name)
            if (auto* button = entry->GetComponent<Button>()) button->Press();
      },
      this);
}

}  // namespace trelvona
