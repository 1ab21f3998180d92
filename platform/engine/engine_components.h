#pragma once
// Registers the engine's component types (colliders, rigid bodies, cameras, lights, audio
// sources, renderers and widgets), under the names scene files and scripts use. The definition is
// generated at build time from the TRELVONA_COMPONENT declarations of this folder's headers.
namespace trelvona {

class ComponentRegistry;
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace trelvona
