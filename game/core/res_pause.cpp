/*
 * Sets one active state on a whole list of objects.
 */
#include "game/core/res_pause.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void ResPause::Describe(Fields& f) {
  f.field("Res", Res);
  f.op("Pause", &ResPause::Pause);
  f.op("Resume", &ResPause::Resume);
}

void ResPause::Pause() { ShowAll(false); }
void ResPause::Resume() { ShowAll(true); }

void ResPause::ShowAll(bool on) {
  // The mode is read at each call, and this exit covers Resume as well as Pause.
  if (SecurePrefs(*this).GetString(keys::kGameMode, "") == keys::kGameModeMultiplayer) return;
  for (GameObject* o : Res)
    if (o) o->SetActive(on);
}

}  // namespace trelvona
