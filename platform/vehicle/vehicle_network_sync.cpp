/*
 * Moves a car's state from its owner to the copies through VehicleSyncRecord. On the owner,
 * Write() gathers pose, velocities, inputs and engine state. On a copy, Read() only stores the
 * record, and the next FixedUpdate() that finds a controller and a model applies it once.
 */
#include "platform/vehicle/vehicle_network_sync.h"

#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

void VehicleNetworkSync::Describe(Fields& f) {
  f.field("isMine", isMine);
  f.field("snapDistance", snapDistance);
  f.field("correctionRate", correctionRate);
}

VehicleController* VehicleNetworkSync::controller() const { return gameObject()->GetComponent<VehicleController>(); }

void VehicleNetworkSync::Write(std::vector<std::uint8_t>& out) const {
  VehicleSyncRecord r;
  VehicleController* c = controller();
  r.position = transform().position();
  r.rotation = transform().rotation();
  if (c) {
    if (VehicleModel* m = c->model()) {
      r.velocity = m->Velocity();
      r.angularVelocity = m->AngularVelocity();
    }
    r.inputs = c->inputs();
    r.inputs.handbrake = c->handbrakeInput;  // the park gear is the copy's own business
    r.engineRunning = c->engineRunning;
  }
  r.Write(out);
}

bool VehicleNetworkSync::Read(const std::uint8_t* data, size_t size, size_t& offset) {
  VehicleSyncRecord r;
  if (!r.Read(data, size, offset)) return false;
  last_ = r;
  // A newer record replaces one not yet applied, so a tick that received several uses only the
  // last.
  pending_ = true;
  return true;
}

void VehicleNetworkSync::FixedUpdate() {
  if (isMine || !pending_) return;
  VehicleController* c = controller();
  if (!c) return;
  c->externalController = true;
  c->SetInputs(last_.inputs);
  c->engineRunning = last_.engineRunning;
  VehicleModel* m = c->model();
  if (!m) return;
  Vector3 gap = last_.position - m->Position();
  if (gap.Magnitude() > snapDistance) {
    // Place() also stops the car, so the owner's velocities must be set after it.
    c->Place(last_.position, last_.rotation);
    m->SetVelocity(last_.velocity, last_.angularVelocity);
  } else {
    // The owner's velocity plus a pull that closes the gap over a few ticks.
    m->SetVelocity(last_.velocity + gap * correctionRate, last_.angularVelocity);
  }
  // Cleared only here: a record that arrives before the controller or model exists waits for them.
  pending_ = false;
}

}  // namespace trelvona
