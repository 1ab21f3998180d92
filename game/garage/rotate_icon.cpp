/*
 * Turns the object about its z axis each frame, scaled by frame time so the rate does not depend
 * on the frame rate.
 */
#include "game/garage/rotate_icon.h"

#include "platform/engine/engine.h"
#include "platform/engine/transform.h"

namespace trelvona {

void RotateIcon::Describe(Fields& f) { f.field("speed", speed); }

void RotateIcon::Update() { transform().Rotate({0, 0, speed * engine().time().deltaTime}); }

}  // namespace trelvona
