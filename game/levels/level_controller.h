#pragma once
// The day parking levels' own button list: unlocks its buttons by name at start and
// loads the day city directly.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;

class LevelController : public Component {
  TRELVONA_COMPONENT(LevelController)
 public:
  std::vector<Ref<Button>> levelButtons;
  int parking = 0;
  std::string unlockedImage, lockedImage;
  int levelNo = 0;  // authoring value

  void Describe(Fields& f) override;
  void Start() override;
  void LoadParkingLevel(int id);
};

}  // namespace trelvona
