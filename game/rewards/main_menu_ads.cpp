/*
 * Keeps two menu buttons locked until a rewarded ad has been watched for each. The plain store
 * holds one flag per button, where 1 means unlocked. Unlock asks the ads manager for a video, and
 * its callback stores the flag and calls Check to repaint both locks.
 */
#include "game/rewards/main_menu_ads.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/services/ads_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"

namespace trelvona {

namespace {
void ShowLock(PlainStore& plain, std::string_view key, GameObject* lock, GameObject* button) {
  bool unlocked = plain.GetInt(key) == 1;
  if (lock) lock->SetActive(!unlocked);
  if (auto* image = button ? button->GetComponent<Image>() : nullptr)
    image->color = unlocked ? Color::FromBytes(255, 255, 255, 255) : Color::FromBytes(100, 100, 100, 255);
}
}  // namespace

void MainMenuAds::Describe(Fields& f) {
  f.field("wheelLockButton", wheelLockButton);
  f.field("wheelButton", wheelButton);
  f.field("suspensionLockButton", suspensionLockButton);
  f.field("suspensionButton", suspensionButton);
  f.op("Check", &MainMenuAds::Check);
  f.op("Suspension", &MainMenuAds::Suspension);
  f.op("Wheel", &MainMenuAds::Wheel);
  f.op("CreateRoom", &MainMenuAds::CreateRoom);
}

void MainMenuAds::Start() {
  PlainStore& plain = PlainPrefs(*this);
  for (std::string_view key : {keys::kSuspensionButtonLock, keys::kWheelButtonLock})
    if (!plain.HasKey(key)) plain.SetInt(key, 0);
  Check();
}

void MainMenuAds::Check() {
  PlainStore& plain = PlainPrefs(*this);
  ShowLock(plain, keys::kSuspensionButtonLock, suspensionLockButton, suspensionButton);
  ShowLock(plain, keys::kWheelButtonLock, wheelLockButton, wheelButton);
}

void MainMenuAds::Unlock(std::string_view key) {
  ADSManager* ads = ADSManager::Instance(engine());
  if (!ads) return;
  // A string_view does not own its characters, so the callback carries its own copy of the key.
  std::string k(key);
  ads->ShowRewarded(
      [this, k](bool rewarded) {
        // A video that ends without a reward leaves the flag and the lock as they were.
        if (!rewarded) return;
        PlainPrefs(*this).SetInt(k, 1);
        Check();
      },
      this);
}

void MainMenuAds::Suspension() { Unlock(keys::kSuspensionButtonLock); }

void MainMenuAds::Wheel() { Unlock(keys::kWheelButtonLock); }

void MainMenuAds::CreateRoom() {
  if (ADSManager* ads = ADSManager::Instance(engine())) ads->ShowInterstitial();
}

}  // namespace trelvona
