#pragma once
// The steps that wire a run's packages to its engine, in the order GameRuntime::Open runs
// them: the profile stores first (the others read settings from them), then physics and
// the cars, the device services, and the room client. Each returns "" or why the game
// cannot start.
#include <string>

namespace trelvona {

class GameRuntime;

std::string WireStores(GameRuntime& rt);
std::string WireVehicles(GameRuntime& rt);
std::string WireServices(GameRuntime& rt);
std::string WireNet(GameRuntime& rt);

}  // namespace trelvona
