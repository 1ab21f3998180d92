#pragma once
// A loaded scene: its build entry and its root objects.
#include <memory>
#include <string>
#include <vector>

namespace trelvona {

class GameObject;
class Engine;

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* FindRoot(const std::string& name) const;

 private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// An asynchronous scene load. Progress runs 0 → 0.9 while the scene's objects are built
// and reaches 1 when the scene is activated.
struct AsyncOperation {
  float progress = 0;
  bool isDone = false;
  bool allowSceneActivation = true;
  std::string error;  // set when the scene could not be built; the old scene stays
};

struct BuildEntry {
  int index = 0;
  std::string name;
  std::vector<std::string> aliases;
  std::string file;  // scene data file; empty for a scene built in code
};

}  // namespace trelvona
