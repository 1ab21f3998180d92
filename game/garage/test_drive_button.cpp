#include "game/garage/test_drive_button.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "game/core/scene_loader.h"
#include "game/services/ads_manager.h"

namespace trelvona {

void TestDriveButton::Describe(Fields& f) { f.op("MainMenu", &TestDriveButton::MainMenu); }

// The way back leads to the garage the test drive was started from.
void TestDriveButton::MainMenu() {
  PlainPrefs(*this).SetInt(keys::kGarageReturn, 1);
  if (auto* loader = SceneLoader::Instance(engine())) loader->ChangeScene(0);
  if (auto* ads = ADSManager::Instance(engine())) ads->ShowInterstitial();
}

}  // namespace trelvona
