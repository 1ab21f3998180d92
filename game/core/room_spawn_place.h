#pragma once
// Where a player's car starts in an online room: a start place of the city that no other
// player's car took, so nobody starts inside another car.
#include <vector>

#include "platform/engine/math.h"

namespace trelvona {

struct SpawnPose {
  Vector3 position;
  Quaternion rotation = Quaternion::Identity();
};

// `places` are the city's start places, `taken` where the other players' cars started.
// A player tries the places from its own (actor number − 1, wrapping) on, so players who
// come in together do not pick the same one before either car is known; when every place
// is taken, the next free spot beside a place (rows of kRowSpacing metres to its right and
// left) is used. No places: the fallback pose.
SpawnPose FreeSpawnPlace(const std::vector<SpawnPose>& places, const std::vector<Vector3>& taken, int actorNumber,
                         const SpawnPose& fallback);

inline constexpr float kRowSpacing = 4.f;   // metres between two cars side by side
inline constexpr float kTakenRadius = 3.f;  // a car this close to a spot takes it

}  // namespace trelvona
