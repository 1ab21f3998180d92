#pragma once
// Registers the component types of game/multiplayer and those of every layer it builds on, under
// the names scene files and scripts use. The definition is generated at build time from the
// TRELVONA_COMPONENT declarations of this folder's headers.
namespace trelvona {

class ComponentRegistry;
void RegisterGameMultiplayerComponents(ComponentRegistry& registry);

}  // namespace trelvona
