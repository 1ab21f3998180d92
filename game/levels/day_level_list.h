#pragma once
// What the four per-family button lists of the day families share: locking their
// buttons by name against the family's counter, and loading the day city directly.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"

namespace trelvona {

class Button;
class Component;

// Reads the family's unlock counter and locks or unlocks every button whose object name
// is a level index; returns the counter.
int RefreshDayLevelButtons(Component& list, std::string_view family, const std::vector<Ref<Button>>& buttons,
                           const std::string& unlockedImage, const std::string& lockedImage);
// Stores the family's level index and the mode, then loads the day city by name.
void LoadDayLevel(Component& list, std::string_view family, int id);

}  // namespace trelvona
