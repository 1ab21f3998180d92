/*
 * Turns its object a little on each Update by handing its speed to SpinAboutUp.
 */
#include "game/challenges/checkpoint_rotate.h"

#include "game/challenges/challenge_rules.h"

namespace trelvona {

void CheckpointRotate::Describe(Fields& f) { f.field("speed", speed); }

void CheckpointRotate::Update() { challenges::SpinAboutUp(*this, speed); }

}  // namespace trelvona
