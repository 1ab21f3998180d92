#pragma once
// Night-mode entries of the menu, each locked until one watched video unlocks it for
// good. Each entry's object name is its secure unlock key; its first child is the lock.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class NightModeAds : public Component {
  TRELVONA_COMPONENT(NightModeAds)
 public:
  std::vector<Ref<GameObject>> buttons;

  void Describe(Fields& f) override;
  void Start() override;

  void Check();
  void OnClickButton(const std::string& name);
};

}  // namespace trelvona
