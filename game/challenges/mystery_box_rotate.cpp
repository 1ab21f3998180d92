/*
 * Turns its object every frame through the shared SpinAboutUp helper, at the configured speed.
 */
#include "game/challenges/mystery_box_rotate.h"

#include "game/challenges/challenge_rules.h"

namespace trelvona {

void MysteryBoxRotate::Describe(Fields& f) { f.field("speed", speed); }

void MysteryBoxRotate::Update() { challenges::SpinAboutUp(*this, speed); }

}  // namespace trelvona
