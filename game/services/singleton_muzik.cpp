#include "game/services/singleton_muzik.h"

#include "game/core/keep_first.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void SingletonMuzik::Awake() { KeepFirstAcrossLoads(*this); }

void SingletonMuzik::OnDestroy() { ReleaseKept(*this); }

}  // namespace trelvona
