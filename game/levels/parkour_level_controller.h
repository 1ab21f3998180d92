#pragma once
// The day parkour levels' own button list: unlocks its buttons by name at start and
// loads the day city directly.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;

class ParkourLevelController : public Component {
  TRELVONA_COMPONENT(ParkourLevelController)
 public:
  std::vector<Ref<Button>> parkourLevelButtons;
  int parkour = 0;
  std::string unlockedImage, lockedImage;

  void Describe(Fields& f) override;
  void Start() override;
  void LoadParkourLevel(int id);
};

}  // namespace trelvona
