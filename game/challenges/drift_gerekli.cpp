/*
 * Passes the car's arrival at a finish trigger on to the drift level's DriftSystem.
 */
#include "game/challenges/drift_gerekli.h"

#include "game/challenges/drift_system.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void DriftGerekli::Describe(Fields& f) { f.field("driftLevels", driftLevels); }

void DriftGerekli::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag("finishPoint")) return;
  // Succesful compares the banked score with the target itself, so arriving can also lose the
  // level.
  if (auto* drift = FindComponentOn<DriftSystem>(driftLevels)) drift->Succesful();
}

}  // namespace trelvona
