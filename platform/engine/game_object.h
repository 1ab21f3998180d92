#pragma once
// A named node of a scene: ordered children, a transform, components.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/transform.h"

namespace trelvona {

class Engine;
class Scene;

class GameObject : public Referable {
 public:
  GameObject(Engine* engine, std::string name);
  ~GameObject();

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  Scene* scene() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  GameObject* FindChild(const std::string& name) const;
  // A path of child names separated by '/', relative to this object.
  GameObject* FindPath(const std::string& relativePath) const;
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  // Moves this object under `newParent` (nullptr: a root of its scene). The world pose is
  // kept when worldPositionStays, otherwise the local values are kept.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // Puts a tree built in code under this object; it comes to life if this object is live.
  GameObject* AddChild(std::unique_ptr<GameObject> child);
  std::string Path() const;  // "/Root/Child"
  bool IsChildOf(const GameObject* ancestor) const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponentByName(const std::string& typeName);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool dontDestroyOnLoad() const { return keepAcrossLoads_; }
  bool destroying() const { return destroying_; }

 private:
  friend class Engine;
  friend class SceneDataBuilder;
  friend class Scene;
  friend class Transform;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);
  std::unique_ptr<GameObject> DetachChild(GameObject* child);

  Engine* engine_;
  Scene* scene_ = nullptr;  // only roots hold it; children ask their root
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool keepAcrossLoads_ = false;
  bool destroying_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

// The component of type T on `object`, or null for no object or no such component.
template <class T>
T* FindComponentOn(GameObject* object) {
  return object ? object->GetComponent<T>() : nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

}  // namespace trelvona
