#pragma once
// For a process that runs a game and hosts the room service beside it: the service's
// lines join the game's log (its console, its captures) at the matching level.
namespace trelvona {

void SendServiceLogToGameLog();

}  // namespace trelvona
