#pragma once
// What the drift and checkpoint result canvases share: the completed-level line and the
// direct loads by scene name.
#include <string>
#include <string_view>

namespace trelvona {

class Component;

// "COMPLETED LEVEL " + (the stored index + 1).
std::string CompletedLevelLine(const Component& c, std::string_view indexKey);
// Raises the stored index, then reloads the current scene by its name.
void LoadNextByName(Component& c, std::string_view indexKey);
void ReloadCurrentByName(Component& c);
void LoadMainMenuByName(Component& c);

}  // namespace trelvona
