/*
 * Level-end text and scene loads built on a zero-based level index in the secure preferences,
 * where a missing key reads as 0 and so shows level 1.
 */
#include "game/levels/result_canvas.h"

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

std::string CompletedLevelLine(const Component& c, std::string_view indexKey) {
  return "COMPLETED LEVEL " + std::to_string(SecurePrefs(c).GetInt(indexKey, 0) + 1);
}

void LoadNextByName(Component& c, std::string_view indexKey) {
  auto& secure = SecurePrefs(c);
  secure.SetInt(indexKey, secure.GetInt(indexKey, 0) + 1);
  ReloadCurrentByName(c);
}

void ReloadCurrentByName(Component& c) {
  // A component whose object is in no scene loads nothing.
  if (Scene* scene = c.gameObject()->scene()) c.engine().LoadScene(scene->name());
}

void LoadMainMenuByName(Component& c) { c.engine().LoadScene("MainMenu"); }

}  // namespace trelvona
