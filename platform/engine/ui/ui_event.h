#pragma once
// A widget event: calls bound in scene data (object, component type, operation,
// arguments) and listeners added by code, run in that order.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/fields.h"

namespace trelvona {

struct PersistentCall {
  Ref<GameObject> target;
  std::string component;  // registered type name
  std::string method;     // bound operation
  std::vector<Value> args;
  void Describe(Fields& f) {
    f.field("target", target);
    f.field("component", component);
    f.field("method", method);
    f.field("args", args);
  }
};

// Runs one bound call; with no arguments written in the data, the event's own value
// is passed to an operation that takes one. Returns "" or what went wrong.
std::string InvokePersistentCall(const PersistentCall& call, const std::vector<Value>& eventArgs);
// Checks a bound call against the component registry and its target, for loaders.
std::string ValidatePersistentCall(const PersistentCall& call);

template <class... A>
class UiEvent {
 public:
  std::vector<PersistentCall> calls;
  void AddListener(std::function<void(A...)> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size() + calls.size(); }
  void Invoke(A... a) {
    std::vector<Value> eventArgs{ToValue(a)...};
    for (auto& c : std::vector<PersistentCall>(calls)) InvokePersistentCall(c, eventArgs);
    for (auto& l : std::vector<std::function<void(A...)>>(listeners_)) l(a...);
  }

 private:
  template <class T>
  static Value ToValue(const T& v) {
    return FieldTraits<std::remove_cvref_t<T>>::Get(v);
  }
  std::vector<std::function<void(A...)>> listeners_;
};

}  // namespace trelvona
