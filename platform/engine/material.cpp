/*
 * Property lookups that fall back to white, zero or an empty string for a name never set; they use
 * find, so asking does not add an entry.
 */
#include "platform/engine/material.h"

namespace trelvona {

Color Material::GetColor(const std::string& prop) const {
  auto it = colors_.find(prop);
  return it == colors_.end() ? Color::White() : it->second;
}

float Material::GetFloat(const std::string& prop) const {
  auto it = floats_.find(prop);
  return it == floats_.end() ? 0.f : it->second;
}

std::string Material::GetTexture(const std::string& prop) const {
  auto it = textures_.find(prop);
  return it == textures_.end() ? std::string() : it->second;
}

}  // namespace trelvona
