/*
 * Serves component types by name from a map built at the first call of Get; pointers from Find
 * stay valid as types are added.
 */
#include "platform/engine/component_registry.h"

namespace trelvona {

ComponentRegistry& ComponentRegistry::Get() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(ComponentType type) {
  // The key is a copy, so it stays intact while type is moved.
  auto name = type.name;
  types_.try_emplace(name, std::move(type));
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [n, t] : types_) out.push_back(n);
  return out;
}

}  // namespace trelvona
