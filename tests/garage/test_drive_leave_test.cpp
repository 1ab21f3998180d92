#include <gtest/gtest.h>

#include "game/core/scene_loader.h"
#include "game/garage/test_drive_button.h"
#include "game/services/ads_manager.h"
#include "platform/engine/log.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {
namespace {

constexpr float kFrame = 1.f / 60.f;

// The test-drive city with its leave button, the loader and the ad manager that outlive
// the scene, and a menu to come back to. The leave starts the scene change first: the
// button is gone with its scene long before the interstitial closes.
class TestDriveLeaveTest : public GameServicesFixture {
 protected:
  void SetUp() override {
    GameServicesFixture::SetUp();
    engine.SetBuildList({{0, "MainMenu", {"Garage"}, ""}, {1, "City2", {}, ""}});
    engine.SetSceneBuilder(
        [](Engine& e, const BuildEntry& entry, std::vector<std::unique_ptr<GameObject>>& roots, std::string&) {
          auto root = std::make_unique<GameObject>(&e, entry.index == 1 ? "TestDrive" : "Garage");
          if (entry.index == 1) root->AddComponent<TestDriveButton>();
          roots.push_back(std::move(root));
          return true;
        });
    engine.CreateObject("SceneLoader")->AddComponent<SceneLoader>();
    engine.CreateObject("ADSManager")->AddComponent<ADSManager>();
    engine.LoadSceneAsync(1);
    RunUntil([this] { return Leave() != nullptr; });
    ASSERT_NE(Leave(), nullptr);
  }
  TestDriveButton* Leave() {
    auto found = engine.FindObjectsOfType<TestDriveButton>(false);
    return found.empty() ? nullptr : found[0];
  }
  template <typename Done>
  void RunUntil(Done done, float limit = 20) {
    for (float t = 0; t < limit && !done(); t += kFrame) engine.Tick(kFrame);
  }
  bool InMenu() const { return engine.activeScene() && engine.activeScene()->buildIndex() == 0; }
};

TEST_F(TestDriveLeaveTest, LeavingShowsAnInterstitialAndReachesTheMenu) {
  ads.PushInterstitial(InterstitialOutcome::Fill);
  LogCapture log;
  engine.listenerVolume = 1;
  Leave()->MainMenu();
  EXPECT_EQ(engine.listenerVolume, 0.f);
  engine.Tick(kFrame);
  EXPECT_EQ(ads.ShowingKind(), AdKind::Interstitial);
  RunUntil([this] { return InMenu() && !ads.IsShowing(); });
  EXPECT_TRUE(InMenu());
  EXPECT_FALSE(ads.IsShowing());
  EXPECT_TRUE(log.Contains("Tovanu : InterstitialAdOpenedEvent"));
  EXPECT_EQ(engine.listenerVolume, 1.f);
}

}  // namespace
}  // namespace trelvona
