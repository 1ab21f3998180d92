#include "game/services/singleton_muzik.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(SingletonMuzik);

void SingletonMuzik::Awake() {
  auto& kept = engine().Instance<SingletonMuzik>();
  if (!kept) {
    kept = this;
    engine().DontDestroyOnLoad(gameObject());
  } else if (kept != this) {
    engine().Destroy(gameObject());
  }
}

void SingletonMuzik::OnDestroy() {
  auto& kept = engine().Instance<SingletonMuzik>();
  if (kept == this) kept = nullptr;
}

}  // namespace trelvona
