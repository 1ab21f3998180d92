#pragma once
// Which car the player drives right now, in one running game, and who wants to know
// when that changes or when the settings switch to other controls.
#include <functional>
#include <vector>

namespace trelvona {

class Engine;
class VehicleController;

class VehicleRegistry {
 public:
  static VehicleRegistry& For(Engine& engine);

  // The player vehicle enabled last and still enabled; nullptr when there is none.
  VehicleController* activePlayerVehicle() const { return players_.empty() ? nullptr : players_.back(); }
  void Register(VehicleController* v);
  void Unregister(VehicleController* v);
  // Makes `v` the active one (it must be registered; it moves to the top).
  void SetActivePlayerVehicle(VehicleController* v);

  using Listener = std::function<void()>;
  int OnVehicleChanged(Listener fn);
  int OnMainControllerChanged(Listener fn);
  void Unsubscribe(int id);
  void RaiseMainControllerChanged() { Raise(controllerListeners_); }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  void Raise(const std::vector<Entry>& listeners);
  std::vector<VehicleController*> players_;
  std::vector<Entry> vehicleListeners_, controllerListeners_;
  int nextId_ = 1;
};

}  // namespace trelvona
