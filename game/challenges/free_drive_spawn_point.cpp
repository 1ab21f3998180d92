/*
 * Activates one random start place, then switches its own object off after a delay.
 */
#include "game/challenges/free_drive_spawn_point.h"

#include "game/challenges/challenge_rules.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace trelvona {

void FreeDriveSpawnPoint::Describe(Fields& f) { f.field("spawnPoints", spawnPoints); }

void FreeDriveSpawnPoint::Start() {
  // Both bounds of the distribution are included, hence size() - 1; on an empty list that would
  // wrap round to a huge index.
  if (!spawnPoints.empty()) {
    std::uniform_int_distribution<size_t> pick(0, spawnPoints.size() - 1);
    challenges::SetActive(spawnPoints[pick(challenges::Random(engine()))], true);
  }
  Invoke([this] { gameObject()->SetActive(false); }, kDeactivateAfter);
}

}  // namespace trelvona
