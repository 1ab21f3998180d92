#pragma once
// Registers the component types of game/core and the engine's and the vehicle package's, under
// the names scene files and scripts use. The definition is generated at build time from the
// TRELVONA_COMPONENT declarations of this folder's headers.
namespace trelvona {

class ComponentRegistry;
void RegisterGameCoreComponents(ComponentRegistry& registry);

}  // namespace trelvona
