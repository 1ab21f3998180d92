#pragma once
// Shows the test-driven car's figures in the test-drive city.
#include "platform/engine/component.h"

namespace trelvona {

class Text;

class TestDriveCarInformation : public Component {
  TRELVONA_COMPONENT(TestDriveCarInformation)
 public:
  Text* maxSpeed = nullptr;
  Text* torque = nullptr;
  Text* brakes = nullptr;
  Text* massText = nullptr;
  Text* driveChoiceText = nullptr;
  GameObject* cars = nullptr;

  void Describe(Fields& f) override;
  void Start() override;
};

}  // namespace trelvona
