#pragma once
// A game with real stores and services whose scenes are built in code: each build index
// gets the roots the test describes, loaded through the engine's own loader so every
// component sees the real lifecycle and the scene's build index.
#include <functional>
#include <map>

#include "game/core/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"
#include "tests/services_game/game_services_fixture.h"

namespace trelvona {

class LevelsFixture : public GameServicesFixture {
 protected:
  using Builder = std::function<void(Engine&, std::vector<std::unique_ptr<GameObject>>&)>;

  void SetUp() override {
    GameServicesFixture::SetUp();
    engine.SetBuildList({{0, "MainMenu", {"Garage"}, ""}, {1, "City2", {}, ""}, {2, "NightCity", {}, ""}});
    engine.SetSceneBuilder(
        [this](Engine& e, const BuildEntry& entry, std::vector<std::unique_ptr<GameObject>>& roots, std::string&) {
          if (auto it = scenes.find(entry.index); it != scenes.end()) it->second(e, roots);
          return true;
        });
  }

  // Loads the scene and runs until every component of it has started.
  void Load(int index) {
    engine.LoadSceneAsync(index);
    for (int i = 0;
         i < 20 && (engine.loading() || !engine.activeScene() || engine.activeScene()->buildIndex() != index); ++i)
      engine.Tick(kFrame);
    engine.Tick(kFrame);
  }

  // A loader kept across loads, as the menu scene brings one.
  SceneLoader* AddLoader() {
    GameObject* root = engine.CreateObject("SceneLoader");
    GameObject* canvas = engine.CreateObject("LoadingCanvas", root);
    canvas->SetActive(false);
    auto* l = root->AddComponent<SceneLoader>();
    l->loadingCanvas = canvas;
    l->loadingText = engine.CreateObject("LoadingText", canvas)->AddComponent<Text>();
    return l;
  }

  // An object of the active scene by path, active or not.
  GameObject* FindAny(const std::string& path) const {
    std::string p = path.substr(1);
    size_t slash = p.find('/');
    if (!engine.activeScene()) return nullptr;
    GameObject* root = engine.activeScene()->FindRoot(p.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->FindPath(p.substr(slash + 1));
  }

  int ActiveIndex() const { return engine.activeScene() ? engine.activeScene()->buildIndex() : -1; }

  static GameObject* Child(std::vector<std::unique_ptr<GameObject>>& roots, Engine& e, const std::string& name,
                           GameObject* parent = nullptr, bool active = true) {
    auto o = std::make_unique<GameObject>(&e, name);
    o->SetActive(active);
    GameObject* raw = o.get();
    if (parent)
      parent->AddChild(std::move(o));
    else
      roots.push_back(std::move(o));
    return raw;
  }

  static constexpr float kFrame = 1.f / 60.f;
  std::map<int, Builder> scenes;
};

}  // namespace trelvona
