/*
 * Registers a light's settings by name, so scene data, console and scripts reach them.
 */
#include "platform/engine/light.h"

#include "platform/engine/engine.h"

namespace trelvona {

void Light::Describe(Fields& f) {
  f.field("lightType", lightType);
  f.field("color", color);
  f.field("intensity", intensity);
  f.field("range", range);
  f.field("spotAngle", spotAngle);
}

}  // namespace trelvona
