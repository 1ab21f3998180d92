#pragma once
// The ads shown around the end of a level, in one place so the level flows do not care
// who serves them.
#include <functional>

namespace trelvona {

class Component;

void ShowLevelInterstitial(Component& caller);
// `done` gets true only when the video was watched to its reward; it is not called once
// the caller is gone.
void ShowLevelRewarded(Component& caller, std::function<void(bool)> done);

}  // namespace trelvona
