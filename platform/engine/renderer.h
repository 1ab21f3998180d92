#pragma once
// What an object looks like: a simple shape and its materials. The window build draws it.
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace trelvona {

class Material;

class Renderer : public Component {
  TRELVONA_COMPONENT(Renderer)
 public:
  std::string mesh = "box";  // box, sphere, cylinder, plane, wheel, ...
  Vector3 meshScale = Vector3::One();
  std::vector<Material*> materials;
  bool isVisible = true;
  void Describe(Fields& f) override;
  Material* material() const { return materials.empty() ? nullptr : materials[0]; }
  void set_material(Material* m);
};

}  // namespace trelvona
