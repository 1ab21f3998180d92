#pragma once
// The base of every behaviour attached to a game object.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/routine.h"

namespace trelvona {

class GameObject;
class Transform;
class Engine;
class Collider;
struct Collision;

class Component : public Referable {
 public:
  virtual ~Component();

  virtual const char* TypeName() const = 0;
  virtual void Describe(Fields&) {}

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled, on an object active in the hierarchy, and not being destroyed.
  bool isActiveAndEnabled() const;
  bool destroying() const { return destroying_; }

  // The hooks the engine calls; see docs/ARCHITECTURE.md for the order.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnBecameVisible() {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}

  // Delayed calls, owned by this component and cancelled with it.
  void Invoke(std::function<void()> fn, float seconds);
  void InvokeRepeating(std::function<void()> fn, float first, float every);
  void CancelInvoke();
  bool IsInvoking() const;

  // Runs the routine until its first wait, then the engine resumes it on later frames.
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();

  template <class T>
  T* GetComponent() const;

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  friend class SceneDataBuilder;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // receiving per-frame calls
  bool destroying_ = false;
  bool pendingStart_ = false;
  size_t liveIndex_ = 0;
};

// Declares the type name a component is registered and found by.
#define TRELVONA_COMPONENT(Type)                  \
 public:                                          \
  static constexpr const char* kTypeName = #Type; \
  const char* TypeName() const override { return kTypeName; }

}  // namespace trelvona
