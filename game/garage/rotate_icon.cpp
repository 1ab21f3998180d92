#include "game/garage/rotate_icon.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/transform.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(RotateIcon);

void RotateIcon::Describe(Fields& f) { f.field("speed", speed); }

void RotateIcon::Update() { transform().Rotate({0, 0, speed * engine().time().deltaTime}); }

}  // namespace trelvona
