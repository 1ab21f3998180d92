/*
 * Lists the renderer's data fields by name and sets its main material, which is entry 0 of the
 * list.
 */
#include "platform/engine/renderer.h"

#include "platform/engine/engine.h"

namespace trelvona {

void Renderer::Describe(Fields& f) {
  f.field("mesh", mesh);
  f.field("meshScale", meshScale);
  f.field("materials", materials);
  f.field("isVisible", isVisible);
}

void Renderer::set_material(Material* m) {
  if (materials.empty())
    materials.push_back(m);
  else
    materials[0] = m;
}

}  // namespace trelvona
