#include "game/garage/test_drive_controller.h"

namespace trelvona {}  // namespace trelvona
