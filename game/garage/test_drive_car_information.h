#pragma once
// Shows the test-driven car's figures in the test-drive city.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace trelvona {

class Text;

class TestDriveCarInformation : public Component {
  TRELVONA_COMPONENT(TestDriveCarInformation)
 public:
  Ref<Text> maxSpeed;
  Ref<Text> torque;
  Ref<Text> brakes;
  Ref<Text> massText;
  Ref<Text> driveChoiceText;
  Ref<GameObject> cars;

  void Describe(Fields& f) override;
  void Start() override;
};

}  // namespace trelvona
