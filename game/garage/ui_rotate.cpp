/*
 * Turns the object about z by scaled time: speed 90 over 0.02 s gives 1.8 degrees.
 */
#include "game/garage/ui_rotate.h"

#include "platform/engine/engine.h"
#include "platform/engine/transform.h"

namespace trelvona {

void UIRotate::Describe(Fields& f) { f.field("speed", speed); }

void UIRotate::Update() { transform().Rotate({0, 0, speed * engine().time().deltaTime}); }

}  // namespace trelvona
