#pragma once
// Brings the player back into the garage when the menu loads after a test drive's way
// back: it presses the main menu's garage button once, as the player would, so the garage
// comes on screen with everything that button does.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Button;

class GarageReturn : public Component {
  TRELVONA_COMPONENT(GarageReturn)
 public:
  Ref<Button> garageButton;

  void Describe(Fields& f) override;
  void Start() override;
};

}  // namespace trelvona
