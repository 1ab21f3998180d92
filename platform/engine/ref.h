#pragma once
// References between scene objects. A Ref names a game object or a component and reads
// null once its target's memory is gone, so a new object that happens to take the same
// address is never reached through an old reference.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace trelvona {

// What a Ref can name. The target holds the only owner of its lifetime token and lets
// it go last, as its memory goes; every Ref watches the token.
class Referable {
 public:
  Referable() = default;
  Referable(const Referable&) = delete;
  Referable& operator=(const Referable&) = delete;

  std::weak_ptr<const void> lifetime() const {
    if (!lifetime_) lifetime_ = std::make_shared<char>();
    return lifetime_;
  }

 protected:
  ~Referable() = default;

 private:
  // Made on the first Ref taken, so objects nobody refers to pay nothing.
  mutable std::shared_ptr<const void> lifetime_;
};

class GameObject;
// Out of line, so references to objects can live where GameObject is only declared.
std::weak_ptr<const void> LifetimeOf(const GameObject* object);
template <class T>
std::weak_ptr<const void> LifetimeOf(const T* target) {
  return target->lifetime();
}

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target) {
    if (target) lifetime_ = LifetimeOf(target);
  }
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return lifetime_.expired() ? nullptr : target_; }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const void> lifetime_;
};

}  // namespace trelvona
