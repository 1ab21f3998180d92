#include "game/core/room_spawn_place.h"

#include <algorithm>

namespace trelvona {

namespace {

bool Free(const Vector3& spot, const std::vector<Vector3>& taken) {
  return std::none_of(taken.begin(), taken.end(), [&](const Vector3& car) {
    Vector3 d = car - spot;
    d.y = 0;  // a car that is settling on its wheels still stands there
    return d.Magnitude() < kTakenRadius;
  });
}

// 0, +1, −1, +2, −2, ... rows to the right of a place.
float RowOffset(int row) {
  int side = (row + 1) / 2;
  return static_cast<float>(row % 2 == 1 ? side : -side) * kRowSpacing;
}

}  // namespace

SpawnPose FreeSpawnPlace(const std::vector<SpawnPose>& places, const std::vector<Vector3>& taken, int actorNumber,
                         const SpawnPose& fallback) {
  if (places.empty()) return fallback;
  const int n = static_cast<int>(places.size());
  const int first = ((std::max(actorNumber, 1) - 1) % n + n) % n;
  // Every car of a full room fits: at most this many rows beside each place.
  const int rows = static_cast<int>(taken.size()) / n + 2;
  for (int row = 0; row < 2 * rows; ++row) {
    for (int k = 0; k < n; ++k) {
      const SpawnPose& place = places[static_cast<size_t>((first + k) % n)];
      SpawnPose spot = place;
      spot.position += (place.rotation * Vector3::Right()) * RowOffset(row);
      if (Free(spot.position, taken)) return spot;
    }
  }
  return places[static_cast<size_t>(first)];
}

}  // namespace trelvona
