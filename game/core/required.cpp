/*
 * Polls two plain-store flags on each fixed step and switches the HUD objects to match them.
 */
#include "game/core/required.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"

namespace trelvona {

namespace {
void SetActiveIf(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void required::Describe(Fields& f) {
  f.field("playerList", playerList);
  f.field("fullScreen", fullScreen);
  f.field("chat", chat);
  f.field("chat2", chat2);
  f.field("back", back);
}

// The flags live in the store, not in this object, so a 1 left from before would hide the HUD at
// the first step.
void required::Start() {
  PlainPrefs(*this).SetInt(keys::kPause, 0);
  PlainPrefs(*this).SetInt(keys::kPlainMap, 0);
}

void required::FixedUpdate() {
  auto& plain = PlainPrefs(*this);
  if (plain.GetInt(keys::kPause, 0) == 1) {
    // The back button is switched on after this sweep, which would otherwise hide it again if it
    // is a child.
    for (auto& child : gameObject()->children()) child->SetActive(false);
    if (plain.GetInt(keys::kPlainMap, 0) == 1) SetActiveIf(back, true);
    return;
  }
  SetActiveIf(playerList, true);
  SetActiveIf(fullScreen, true);
  SetActiveIf(chat, true);
  SetActiveIf(chat2, true);
  SetActiveIf(back, false);
}

}  // namespace trelvona
