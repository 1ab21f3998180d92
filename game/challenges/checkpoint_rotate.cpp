#include "game/challenges/checkpoint_rotate.h"

#include "game/challenges/challenge_rules.h"
#include "platform/engine/component_registry.h"

namespace trelvona {

TRELVONA_REGISTER_COMPONENT(CheckpointRotate);

void CheckpointRotate::Describe(Fields& f) { f.field("speed", speed); }

void CheckpointRotate::Update() { challenges::SpinAboutUp(*this, speed); }

}  // namespace trelvona
