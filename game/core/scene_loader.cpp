/*
 * Runs a scene change as a coroutine on an object that outlives the scene it leaves. ChangeScene
 * raises the canvas and empties the bar; the routine then waits for the load, pads it to the
 * minimum time outside development builds, and lowers the canvas. Covering reads that same canvas
 * state for callers elsewhere.
 */
#include "game/core/scene_loader.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

namespace trelvona {

void SceneLoader::Describe(Fields& f) {
  f.field("loadingText", loadingText);
  f.field("loadingBar", loadingBar);
  f.field("loadingCanvas", loadingCanvas);
  f.op("ChangeScene", &SceneLoader::ChangeScene);
}

void SceneLoader::Awake() {
  auto& instance = engine().Instance<SceneLoader>();
  if (!instance) {
    instance = this;
    engine().DontDestroyOnLoad(gameObject());
  } else if (instance != this) {
    engine().Destroy(gameObject());
  }
}

void SceneLoader::OnDestroy() {
  auto& instance = engine().Instance<SceneLoader>();
  // A rejected copy is destroyed too; the comparison keeps it from clearing the pointer to the
  // kept loader.
  if (instance == this) instance = nullptr;
}

// A progress of 0.45 gives about 0.5, and 0.9 or more gives 1.
float SceneLoader::ProgressFraction(float progress) { return std::clamp(progress / 0.9f, 0.f, 1.f); }

std::string SceneLoader::ProgressLabel(float progress) {
  float fraction = ProgressFraction(progress);
  return "LOADING (%" + std::to_string(mathf::RoundToInt(fraction * 100.f)) + ")";
}

bool SceneLoader::Covering(Engine& engine) {
  SceneLoader* loader = Instance(engine);
  return loader && loader->loadingCanvas && loader->loadingCanvas->activeInHierarchy();
}

void SceneLoader::ChangeScene(int sceneIndex) {
  if (loadingCanvas) loadingCanvas->SetActive(true);
  if (loadingBar) loadingBar->fillAmount = 0;
  StartCoroutine(LoadRoutine(sceneIndex));
}

Routine SceneLoader::LoadRoutine(int sceneIndex) {
  // Gives the loading screen two frames to appear before the load begins.
  co_await NextFrame{};
  co_await NextFrame{};
  float minimumWaitTime = kMinimumWaitTime;
  auto load = engine().LoadSceneAsync(sceneIndex);
  if (!load) {
    // Nothing will arrive: leave the player where they are rather than behind the screen.
    if (loadingCanvas) loadingCanvas->SetActive(false);
    co_return;
  }
  const bool waitsOut = !engine().application().developmentBuild;
  while (!load->isDone) {
    if (loadingText) loadingText->text = ProgressLabel(load->progress);
    ShowBar(ProgressFraction(load->progress), waitsOut ? minimumWaitTime : 0);
    co_await NextFrame{};
    // Unscaled time keeps the wait in real seconds even if game time is slowed or stopped.
    minimumWaitTime -= engine().time().unscaledDeltaTime;
  }
  if (loadingText) loadingText->text = "%100";
  ShowBar(1, waitsOut ? minimumWaitTime : 0);
  if (waitsOut) {
    while (minimumWaitTime > 0) {
      co_await NextFrame{};
      minimumWaitTime -= engine().time().unscaledDeltaTime;
      ShowBar(1, minimumWaitTime);
    }
  }
  if (load->isDone) {
    // The new scene runs two frames behind the canvas before it is revealed.
    co_await NextFrame{};
    co_await NextFrame{};
    if (loadingCanvas) loadingCanvas->SetActive(false);
  }
}

// The smaller share wins: with 0.8 loaded and 2.6 of 5.2 seconds left, the fill is 0.5. A waitLeft
// of zero or less counts as fully waited, so the load alone decides.
float SceneLoader::BarFill(float loaded, float waitLeft) {
  float waited = 1.f - std::clamp(waitLeft / kMinimumWaitTime, 0.f, 1.f);
  return std::min(std::clamp(loaded, 0.f, 1.f), waited);
}

void SceneLoader::ShowBar(float loaded, float waitLeft) {
  if (loadingBar) loadingBar->fillAmount = BarFill(loaded, waitLeft);
}

}  // namespace trelvona
