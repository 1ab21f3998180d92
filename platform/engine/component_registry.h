#pragma once
// Component types by name: scene files and scripts create and find components by the
// name their class registers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract bases
  std::function<bool(const Component*)> isInstance;
};

// The process's one table of component types. Each library of components fills it
// through its own registration function (`RegisterEngineComponents` and the like,
// generated from the TRELVONA_COMPONENT declarations of its headers), which whoever links
// that library calls before loading scenes.
class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  // Adds T under its TRELVONA_COMPONENT name. A name already there is kept, so a library
  // registered twice (every game layer registers the ones it builds on) changes nothing.
  template <class T>
  void Add() {
    if (Find(T::kTypeName)) return;
    ComponentType t;
    t.name = T::kTypeName;
    if constexpr (!std::is_abstract_v<T>) t.create = [] { return std::make_unique<T>(); };
    t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    Add(std::move(t));
  }
  void Add(ComponentType type);
  const ComponentType* Find(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, ComponentType> types_;
};

}  // namespace trelvona
