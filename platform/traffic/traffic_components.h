#pragma once
// Registers the traffic package's component types (lanes, spawner and cars) and the engine's,
// under the names scene files and scripts use. The definition is generated at build time from the
// TRELVONA_COMPONENT declarations of this folder's headers.
namespace trelvona {

class ComponentRegistry;
void RegisterTrafficComponents(ComponentRegistry& registry);

}  // namespace trelvona
