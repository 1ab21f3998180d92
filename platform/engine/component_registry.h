#pragma once
// Component types by name: scene files and scripts create and find components by the
// name their class registers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract bases
  std::function<bool(const Component*)> isInstance;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  void Add(ComponentType type);
  const ComponentType* Find(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, ComponentType> types_;
};

template <class T>
struct ComponentRegistrar {
  ComponentRegistrar() {
    ComponentType t;
    t.name = T::kTypeName;
    if constexpr (!std::is_abstract_v<T>) t.create = [] { return std::make_unique<T>(); };
    t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    ComponentRegistry::Get().Add(std::move(t));
  }
};

// Registers a component type by its TRELVONA_COMPONENT name. Put it in the type's .cpp.
// Libraries of components are linked whole (see cmake/TrelvonaHelpers.cmake) so these
// registrations are never dropped by the linker.
#define TRELVONA_REGISTER_COMPONENT(Type) \
  static const ::trelvona::ComponentRegistrar<Type> registrar_##Type##_ {}

}  // namespace trelvona
