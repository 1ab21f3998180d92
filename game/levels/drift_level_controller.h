#pragma once
// The day drift levels' own button list: unlocks its buttons by name at start and
// loads the day city directly.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;

class DriftLevelController : public Component {
  TRELVONA_COMPONENT(DriftLevelController)
 public:
  std::vector<Ref<Button>> driftLevelButtons;
  int drift = 0;
  std::string unlockedImage, lockedImage;

  void Describe(Fields& f) override;
  void Start() override;
  void LoadDriftLevel(int id);
};

}  // namespace trelvona
