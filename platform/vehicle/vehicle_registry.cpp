/*
 * Keeps the player vehicles in a list whose last entry is the active one. Registering,
 * unregistering and activating edit that list and tell the vehicle listeners only if its last
 * entry changed.
 */
#include "platform/vehicle/vehicle_registry.h"

#include <algorithm>
#include <memory>

#include "platform/engine/engine.h"

namespace trelvona {

VehicleRegistry& VehicleRegistry::For(Engine& engine) {
  auto* r = engine.Service<VehicleRegistry>();
  if (!r) {
    r = engine.Own(std::make_unique<VehicleRegistry>());
    engine.SetService(r);
  }
  return *r;
}

void VehicleRegistry::Register(VehicleController* v) {
  VehicleController* before = activePlayerVehicle();
  // Erasing first keeps a vehicle in the list once. With [A, B], registering A again gives [B, A]
  // and raises the event; registering B again changes nothing and stays silent.
  std::erase(players_, v);
  players_.push_back(v);
  if (activePlayerVehicle() != before) Raise(vehicleListeners_);
}

void VehicleRegistry::Unregister(VehicleController* v) {
  VehicleController* before = activePlayerVehicle();
  // Removing the last entry makes the one before it active again.
  std::erase(players_, v);
  if (activePlayerVehicle() != before) Raise(vehicleListeners_);
}

void VehicleRegistry::SetActivePlayerVehicle(VehicleController* v) {
  if (std::find(players_.begin(), players_.end(), v) == players_.end()) return;
  Register(v);
}

int VehicleRegistry::OnVehicleChanged(Listener fn) {
  vehicleListeners_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}

int VehicleRegistry::OnMainControllerChanged(Listener fn) {
  controllerListeners_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}

void VehicleRegistry::Unsubscribe(int id) {
  // Both lists draw ids from the same counter, so an id matches in one of them at most.
  std::erase_if(vehicleListeners_, [id](const Entry& e) { return e.id == id; });
  std::erase_if(controllerListeners_, [id](const Entry& e) { return e.id == id; });
}

void VehicleRegistry::Raise(const std::vector<Entry>& listeners) {
  // A listener may unsubscribe while being told.
  auto copy = listeners;
  for (auto& e : copy) e.fn();
}

}  // namespace trelvona
