#pragma once
// Registers the vehicle package's component types (the car, its camera, touch controls, autopilot
// and network sync) and the engine's, under the names scene files and scripts use. The definition
// is generated at build time from the TRELVONA_COMPONENT declarations of this folder's headers.
namespace trelvona {

class ComponentRegistry;
void RegisterVehicleComponents(ComponentRegistry& registry);

}  // namespace trelvona
