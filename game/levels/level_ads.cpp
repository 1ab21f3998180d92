/*
 * Passes level-end ads to the ads manager, naming the caller as their owner.
 */
#include "game/levels/level_ads.h"

#include "game/services/ads_manager.h"

namespace trelvona {

void ShowLevelInterstitial(Component& caller) {
  if (auto* ads = ADSManager::Instance(caller.engine())) ads->ShowInterstitial(nullptr, &caller);
}

void ShowLevelRewarded(Component& caller, std::function<void(bool)> done) {
  auto* ads = ADSManager::Instance(caller.engine());
  if (!ads) {
    // With no manager, the answer comes at once as not rewarded.
    done(false);
    return;
  }
  ads->ShowRewarded(std::move(done), &caller);
}

}  // namespace trelvona
