#pragma once
// Keeps the first music object alive across scene loads; a scene's own copy of it removes
// itself, so the music already playing is never interrupted.
#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace trelvona {

class SingletonMuzik : public Component {
  TRELVONA_COMPONENT(SingletonMuzik)
 public:
  static SingletonMuzik* obje(Engine& engine) { return engine.Instance<SingletonMuzik>(); }
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace trelvona
