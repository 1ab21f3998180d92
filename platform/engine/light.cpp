#include "platform/engine/light.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(Light);

void Light::Describe(Fields& f) {
  f.field("lightType", lightType);
  f.field("color", color);
  f.field("intensity", intensity);
  f.field("range", range);
  f.field("spotAngle", spotAngle);
}

}  // namespace trelvona
