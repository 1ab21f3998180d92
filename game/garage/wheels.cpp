/*
 * Registers the car's list of wheel objects under one name.
 */
#include "game/garage/wheels.h"

namespace trelvona {

void Wheels::Describe(Fields& f) { f.field("wheels", wheels); }

}  // namespace trelvona
