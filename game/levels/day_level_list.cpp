/*
 * Holds the locking and loading steps shared by the day families' button lists. The family name
 * selects the profile keys, so each family has its own counter and chosen level.
 */
#include "game/levels/day_level_list.h"

#include <charconv>

#include "game/core/profile.h"
#include "game/core/profile_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"

namespace trelvona {

namespace {
// The day city as the per-family lists name it.
constexpr const char* kDayCityName = "City2";
}  // namespace

int RefreshDayLevelButtons(Component& list, std::string_view family, const std::vector<Ref<Button>>& buttons,
                           const std::string& unlockedImage, const std::string& lockedImage) {
  int counter = SecurePrefs(list).GetInt(keys::LevelNum(family), 0);
  for (Button* button : buttons) {
    if (!button) continue;
    const std::string& name = button->gameObject()->name();
    int n = 0;
    // The whole name must be a number: "12" gives 12, while "12a" stops early and an empty name
    // fails, so both are logged and left untouched.
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (ec != std::errc() || end != name.data() + name.size()) {
      Log::Debug("level list: button " + button->gameObject()->Path() + " is not named by a number");
      continue;
    }
    auto* image = button->GetComponent<Image>();
    // The counter is the highest open index: at 3, buttons 0 to 3 are open and 4 is locked.
    if (counter < n) {
      button->set_enabled(false);
      if (image) image->sprite = lockedImage;
    } else {
      button->interactable = true;
      if (image) image->sprite = unlockedImage;
    }
  }
  return counter;
}

void LoadDayLevel(Component& list, std::string_view family, int id) {
  auto& secure = SecurePrefs(list);
  // The id is a level index on the same scale as the button names.
  secure.SetInt(keys::LevelID(family), id);
  list.engine().LoadScene(kDayCityName);
  secure.SetString(keys::kGameMode, std::string(family));
}

}  // namespace trelvona
