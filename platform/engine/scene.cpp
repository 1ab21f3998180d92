/*
 * Finds a scene's first root with a given name, skipping roots being destroyed.
 */
#include "platform/engine/scene.h"

#include "platform/engine/game_object.h"

namespace trelvona {

GameObject* Scene::FindRoot(const std::string& name) const {
  for (auto& r : roots_)
    if (r->name() == name && !r->destroying()) return r.get();
  return nullptr;
}

}  // namespace trelvona
