#include "game/services/singleton_muzik.h"

#include "game/core/keep_first.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(SingletonMuzik);

void SingletonMuzik::Awake() { KeepFirstAcrossLoads(*this); }

void SingletonMuzik::OnDestroy() {
  ReleaseKept(*this);
}

}  // namespace trelvona
