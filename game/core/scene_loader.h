#pragma once
// Moves between scenes behind a loading screen that shows the progress and stays up for
// a minimum time. One loader lives for the whole game; later copies remove themselves.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;
class GameObject;
class Image;

class SceneLoader : public Component {
  TRELVONA_COMPONENT(SceneLoader)
 public:
  static SceneLoader* Instance(Engine& engine) { return engine.Instance<SceneLoader>(); }

  Ref<Text> loadingText;
  // Filled as the loading screen nears its end: by the load's share, and where the screen
  // stays up for its minimum time, by the share of that time gone, so a fast load does
  // not show a full bar for seconds.
  Ref<Image> loadingBar;
  Ref<GameObject> loadingCanvas;
  // Real seconds the loading screen stays up at least, counted from the start of the load.
  static constexpr float kMinimumWaitTime = 5.2f;

  void Describe(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  void ChangeScene(int sceneIndex);
  // Whether the loading screen is up: the new scene may already run behind it, but the
  // player can neither see nor drive, so level clocks wait.
  static bool Covering(Engine& engine);
  // "LOADING (%N)" for a load progress (0.9 means loaded, waiting to activate).
  static std::string ProgressLabel(float progress);
  // The share of the load done, 0..1, for the same progress.
  static float ProgressFraction(float progress);
  // The bar's fill for the share loaded (0..1) and the minimum time still to wait.
  static float BarFill(float loaded, float waitLeft);

 private:
  Routine LoadRoutine(int sceneIndex);
  void ShowBar(float loaded, float waitLeft);
};

}  // namespace trelvona
