/*
 * Maintains the scene tree and tells the engine when part of it becomes live or stops being live.
 * Parents own their children and a scene owns its roots. An object is live when it and its
 * ancestors are active and its root belongs to a scene. SetActive and SetParent compare that state
 * before and after a change, then call Awaken or Sleep; Attach wakes a single component directly.
 */
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace trelvona {

GameObject::GameObject(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() {
  // Children and components go first, while references to this object still reach it.
  components_.clear();
  // Without these explicit clears, transform_ would be destroyed before both vectors, because
  // members go in reverse order of declaration.
  children_.clear();
}

std::weak_ptr<const void> LifetimeOf(const GameObject* object) { return object->lifetime(); }

Scene* GameObject::scene() const {
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  // Objects still being built by a scene load belong to no scene yet and are not live.
  const GameObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->scene_ != nullptr;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  // Under an inactive parent, only the flag changes: the object was not live before and is not
  // live after. A root uses its scene in place of a parent.
  bool parentActive = parent_ ? parent_->activeInHierarchy() : scene() != nullptr;
  activeSelf_ = on;
  if (!parentActive || destroying_) return;
  if (on)
    engine_->Awaken(this);
  else
    engine_->Sleep(this);
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

GameObject* GameObject::FindChild(const std::string& name) const {
  // The first match in sibling order wins; children being destroyed are skipped, unlike in
  // GetChild.
  for (auto& c : children_)
    if (c->name_ == name && !c->destroying_) return c.get();
  return nullptr;
}

GameObject* GameObject::FindPath(const std::string& relativePath) const {
  const GameObject* o = this;
  size_t start = 0;
  while (o && start <= relativePath.size()) {
    size_t slash = relativePath.find('/', start);
    std::string part = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Empty parts are skipped, so "/A//B/" finds the same object as "A/B", and an empty path
    // returns this object.
    if (!part.empty()) o = o->FindChild(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(o);
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (scene() ? scene()->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void GameObject::SetSiblingIndex(int index) {
  auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!list) return;
  int from = siblingIndex();
  // The clamp keeps the index valid after the erase below. With four siblings, 9 becomes 3, which
  // is the end of the remaining three.
  int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
  auto item = std::move((*list)[static_cast<size_t>(from)]);
  list->erase(list->begin() + from);
  list->insert(list->begin() + to, std::move(item));
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      auto owned = std::move(*it);
      children_.erase(it);
      owned->parent_ = nullptr;
      return owned;
    }
  }
  return nullptr;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  // Moving an object under itself or a descendant would make an ownership cycle, so it is refused.
  if (newParent == parent_ || newParent == this || (newParent && newParent->IsChildOf(this))) return;
  // Pose, liveness and scene are read before detaching, because all of them depend on the current
  // ancestors.
  Vector3 pos = transform_.position();
  Quaternion rot = transform_.rotation();
  bool wasActive = activeInHierarchy();
  std::unique_ptr<GameObject> self;
  Scene* sc = scene();
  if (parent_) {
    self = parent_->DetachChild(this);
  } else if (sc) {
    for (auto it = sc->roots_.begin(); it != sc->roots_.end(); ++it)
      if (it->get() == this) {
        self = std::move(*it);
        sc->roots_.erase(it);
        break;
      }
    scene_ = nullptr;
  }
  if (!self) return;
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
  } else {
    scene_ = sc;
    if (sc) sc->roots_.push_back(std::move(self));
  }
  if (worldPositionStays) {
    transform_.set_position(pos);
    transform_.set_rotation(rot);
  } else {
    transform_.Touch();
  }
  bool nowActive = activeInHierarchy();
  if (wasActive && !nowActive) engine_->Sleep(this);
  if (!wasActive && nowActive) engine_->Awaken(this);
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  // Kept because the unique_ptr is empty after the move.
  GameObject* raw = child.get();
  child->parent_ = this;
  child->scene_ = nullptr;
  children_.push_back(std::move(child));
  if (raw->activeInHierarchy()) engine_->Awaken(raw);
  return raw;
}

std::string GameObject::Path() const {
  std::string p;
  for (const GameObject* o = this; o; o = o->parent_) p = "/" + o->name_ + p;
  return p;
}

// The walk starts at the parent, so an object is not its own child.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // On an object that is not live, the component is only stored and Awake does not run here.
  if (activeInHierarchy()) {
    raw->awoken_ = true;
    raw->Awake();
    // Awake can disable or destroy the component or deactivate the object, so the state is checked
    // again before enabling.
    if (raw->enabled_ && !raw->destroying_ && activeInHierarchy()) {
      engine_->ComponentBecameLive(raw);
      raw->OnEnable();
      engine_->RequestStart(raw);
    }
  }
}

Component* FindComponentMatching(GameObject* object, const std::function<bool(Component*)>& isType) {
  if (!object) return nullptr;
  for (auto& c : object->components())
    if (!c->destroying() && isType(c.get())) return c.get();
  return nullptr;
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
  const ComponentType* t = ComponentRegistry::Get().Find(typeName);
  // An unknown type, or one without a create function, gives null and adds nothing.
  if (!t || !t->create) return nullptr;
  auto c = t->create();
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

}  // namespace trelvona
