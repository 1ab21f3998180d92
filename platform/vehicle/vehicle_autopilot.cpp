/*
 * Runs an Autopilot on the car of the same object: each fixed step passes in pose and speed and
 * applies the inputs it returns. The car is marked as externally controlled only while the drive
 * lasts.
 */
#include "platform/vehicle/vehicle_autopilot.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_controller.h"

namespace trelvona {

void VehicleAutopilot::Drive(const Vector3& target, float kmh, float timeoutSeconds, std::vector<Vector3> via) {
  pilot_.Start(target, kmh, timeoutSeconds, std::move(via));
}

void VehicleAutopilot::FixedUpdate() {
  auto* car = gameObject()->GetComponent<VehicleController>();
  if (!car || pilot_.status() != Autopilot::Status::Driving) return;
  car->externalController = true;
  car->SetInputs(
      pilot_.Step(transform().position(), transform().rotation(), car->speed(), engine().time().fixedDeltaTime));
  if (pilot_.status() == Autopilot::Status::Failed)
    Log::Warning("autopilot of " + gameObject()->Path() + " did not arrive in time");
  // The final step's inputs, already applied above, are full brake whether the drive arrived or
  // failed.
  if (pilot_.status() != Autopilot::Status::Driving) car->externalController = false;
}

}  // namespace trelvona
