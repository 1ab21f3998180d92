#include "game/garage/test_drive_button.h"

#include "game/core/scene_loader.h"
#include "game/services/ads_manager.h"
#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(TestDriveButton);

void TestDriveButton::Describe(Fields& f) { f.op("MainMenu", &TestDriveButton::MainMenu); }

void TestDriveButton::MainMenu() {
  if (auto* loader = SceneLoader::Instance(engine())) loader->ChangeScene(0);
  if (auto* ads = ADSManager::Instance(engine())) ads->ShowInterstitial();
}

}  // namespace trelvona
