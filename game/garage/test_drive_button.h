#pragma once
// Leaves a test drive for the garage.
#include "platform/engine/component.h"

namespace trelvona {

class TestDriveButton : public Component {
  TRELVONA_COMPONENT(TestDriveButton)
 public:
  void Describe(Fields& f) override;
  void MainMenu();
};

}  // namespace trelvona
