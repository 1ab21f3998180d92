#include "game/garage/test_drive_controller.h"

#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(TestDriveController);

}  // namespace trelvona
