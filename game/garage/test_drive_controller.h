#pragma once
// Marks the test-drive city set-up; the countdown itself runs in the scene's set-up.
#include "platform/engine/component.h"

namespace trelvona {

class TestDriveController : public Component {
  TRELVONA_COMPONENT(TestDriveController)
};

}  // namespace trelvona
