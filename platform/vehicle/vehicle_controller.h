#pragma once
// The car component: reads its car description from the scene, drives a VehicleModel on
// the engine's Bullet physics, and is what the game talks to (inputs, speed, drifting,
// driver aids, engine figures, wheels). Needs a Rigidbody on the same object; the box
// collider there is the chassis as contacts and ray hits name it.
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/vehicle/car_description.h"
#include "platform/vehicle/vehicle_inputs.h"
#include "platform/vehicle/vehicle_model.h"

namespace trelvona {

class BulletPhysicsBackend;

class VehicleController : public Component {
  TRELVONA_COMPONENT(VehicleController)
 public:
  struct WheelSettings {
    float camber = 0;               // degrees
    float suspensionDistance = -1;  // metres; below 0 until the car has been built
    void Describe(Fields& f);
  };

  CarDescription car;
  float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0, boostInput = 0;
  bool reverseGear = false;  // set by the gear selector
  bool parkGear = false;     // the gear selector's park position holds the car like a handbrake
  bool abs = false, esp = false, tcs = false, steeringHelper = false;
  bool engineRunning = true;
  bool canControl = true;           // accepts control from the touch controls
  bool externalController = false;  // an autopilot or the network drives it
  bool playerVehicle = true;        // joins the registry of player vehicles when enabled
  std::vector<WheelSettings> wheel = std::vector<WheelSettings>(VehicleModel::kWheels);

  void Describe(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;

  float speed() const;  // km/h, signed along the heading
  bool drifting() const;
  bool usesNitrous() const { return car.useNitrous; }
  VehicleInputs inputs() const;
  void SetInputs(const VehicleInputs& in);
  // Puts the car on a pose at rest (the script's `place`, the reset button).
  void Place(const Vector3& position, const Quaternion& rotation);
  // Null while the car is disabled or the engine has no Bullet physics.
  VehicleModel* model() const { return model_.get(); }

 private:
  void Build();
  void Teardown();
  void PushSettings();
  std::unique_ptr<VehicleModel> model_;
  BulletPhysicsBackend* backend_ = nullptr;
  bool registered_ = false;
};

}  // namespace trelvona
