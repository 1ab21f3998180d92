#include "game/core/scene_loader.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Two scenes built in code: the second holds `objectsInSecond` plain objects so a small
// load budget spreads its load over frames.
class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetBuildList({{0, "Menu", {"Garage"}, ""}, {1, "City", {"City2"}, ""}});
    engine.SetSceneBuilder(
        [this](Engine& e, const BuildEntry& entry, std::vector<std::unique_ptr<GameObject>>& roots, std::string&) {
          int n = entry.index == 1 ? objectsInSecond : 1;
          for (int i = 0; i < n; ++i) roots.push_back(std::make_unique<GameObject>(&e, "Thing" + std::to_string(i)));
          if (entry.index == 0 && withLoaderInScene) roots.push_back(MakeLoaderTree(e));
          return true;
        });
    loader = AddLoader();
  }

  std::unique_ptr<GameObject> MakeLoaderTree(Engine& e) {
    auto root = std::make_unique<GameObject>(&e, "SceneLoader");
    GameObject* canvas = root->AddChild(std::make_unique<GameObject>(&e, "LoadingCanvas"));
    canvas->SetActive(false);
    GameObject* label = canvas->AddChild(std::make_unique<GameObject>(&e, "LoadingText"));
    auto* l = root->AddComponent<SceneLoader>();
    l->loadingCanvas = canvas;
    l->loadingText = label->AddComponent<Text>();
    return root;
  }

  SceneLoader* AddLoader() {
    GameObject* root = engine.CreateObject("SceneLoader");
    GameObject* canvas = engine.CreateObject("LoadingCanvas", root);
    canvas->SetActive(false);
    GameObject* label = engine.CreateObject("LoadingText", canvas);
    auto* l = root->AddComponent<SceneLoader>();
    l->loadingCanvas = canvas;
    l->loadingText = label->AddComponent<Text>();
    l->loadingBar = engine.CreateObject("Fill", canvas)->AddComponent<Image>();
    return l;
  }

  // Runs frames until the loading screen hides; returns the real seconds it took.
  double RunUntilHidden(double limit = 20) {
    double start = engine.time().realtimeSinceStartup;
    while (loader->loadingCanvas->activeSelf() && engine.time().realtimeSinceStartup - start < limit) {
      engine.Tick(kFrame);
      labels.push_back(loader->loadingText->text);
      fills.push_back(loader->loadingBar->fillAmount);
    }
    return engine.time().realtimeSinceStartup - start;
  }

  Engine engine;
  SceneLoader* loader = nullptr;
  int objectsInSecond = 1;
  bool withLoaderInScene = false;
  std::vector<std::string> labels;
  std::vector<float> fills;
};

TEST_F(SceneLoaderTest, ReleaseBuildKeepsTheScreenUpForTheMinimumEvenWhenTheLoadIsQuick) {
  loader->ChangeScene(1);
  EXPECT_TRUE(loader->loadingCanvas->activeSelf()) << "shown at once";
  double shown = RunUntilHidden();
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
  // Two frames before the load starts, the minimum from the start of the load, two more
  // frames after it.
  EXPECT_GE(shown, SceneLoader::kMinimumWaitTime + 2 * kFrame);
  EXPECT_LE(shown, SceneLoader::kMinimumWaitTime + 6 * kFrame);
  EXPECT_EQ(labels.back(), "%100");
}

TEST_F(SceneLoaderTest, MinimumTimeCountsRealTimeSoTimeScaleZeroDoesNotHoldItUp) {
  engine.time().timeScale = 0;
  loader->ChangeScene(1);
  double shown = RunUntilHidden();
  EXPECT_LE(shown, SceneLoader::kMinimumWaitTime + 6 * kFrame);
  EXPECT_FALSE(loader->loadingCanvas->activeSelf());
}

TEST_F(SceneLoaderTest, DevelopmentBuildHidesTwoFramesAfterTheLoadCompletes) {
  engine.application().developmentBuild = true;
  loader->ChangeScene(1);
  RunUntilHidden();
  ASSERT_GE(labels.size(), 3u);
  // "%100" is written on the frame the load is seen done; the screen hides two frames later.
  size_t first100 = 0;
  while (first100 < labels.size() && labels[first100] != "%100") ++first100;
  EXPECT_EQ(labels.size() - 1 - first100, 2u);
  EXPECT_LT(labels.size(), 12u);
}

TEST_F(SceneLoaderTest, ProgressIsShownAsPercentOfTheLoadedPoint) {
  struct Case {
    float progress;
    const char* label;
  };
  for (auto c : {Case{0, "LOADING (%0)"}, Case{0.45f, "LOADING (%50)"}, Case{0.9f, "LOADING (%100)"},
                 Case{0.95f, "LOADING (%100)"}, Case{0.2025f, "LOADING (%22)"}})
    EXPECT_EQ(SceneLoader::ProgressLabel(c.progress), c.label) << c.progress;
}

TEST_F(SceneLoaderTest, SpreadLoadReportsItsProgressOnTheLabel) {
  objectsInSecond = 10;
  engine.SetLoadBudget(5);  // half the scene per frame: 0.45 after the first
  loader->ChangeScene(1);
  RunUntilHidden();
  EXPECT_NE(std::find(labels.begin(), labels.end(), "LOADING (%50)"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "LOADING (%100)"), labels.end());
}

TEST_F(SceneLoaderTest, TheBarGrowsUntilTheScreenGoesEvenWhenTheLoadIsQuick) {
  // A release build: loaded in a frame, yet the bar fills over the minimum time, never
  // going back, so it is not full while the player still waits seconds.
  loader->ChangeScene(1);
  RunUntilHidden();
  ASSERT_GT(fills.size(), 60u);
  for (size_t i = 1; i < fills.size(); ++i) ASSERT_GE(fills[i], fills[i - 1]) << "frame " << i;
  size_t second = static_cast<size_t>(1 / kFrame);
  EXPECT_NEAR(fills[second], 1 / SceneLoader::kMinimumWaitTime, 0.03);
  EXPECT_FLOAT_EQ(fills.back(), 1);
  // A development build waits for the load alone: the bar follows its share.
  fills.clear();
  engine.application().developmentBuild = true;
  objectsInSecond = 10;
  engine.SetLoadBudget(5);  // half the scene per frame
  loader->ChangeScene(1);
  RunUntilHidden();
  EXPECT_NE(std::find(fills.begin(), fills.end(), 0.5f), fills.end());
  EXPECT_FLOAT_EQ(fills.back(), 1);
}

TEST_F(SceneLoaderTest, ALaterLoaderRemovesItselfAndTheFirstKeepsWorking) {
  withLoaderInScene = true;
  engine.SetBuildList({{0, "Menu", {}, ""}, {1, "City", {}, ""}});
  loader->ChangeScene(0);  // the menu brings its own loader along
  RunUntilHidden();
  EXPECT_EQ(SceneLoader::Instance(engine), loader);
  EXPECT_EQ(engine.FindObjectsOfType<SceneLoader>(true).size(), 1u);
  loader->ChangeScene(1);
  RunUntilHidden();
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
  EXPECT_FALSE(loader->loadingCanvas->activeSelf());
}

}  // namespace
}  // namespace trelvona
