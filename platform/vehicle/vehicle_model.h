#pragma once
// A drivable car on the physics world: a chassis body on four ray-cast wheels with
// suspension, engine, brakes, steering, nitrous and driver aids. It runs inside the
// world's step (once per fixed tick) and reads only its VehicleInputs.
#include <memory>

#include "platform/engine/math.h"
#include "platform/engine/physics/physics_world.h"
#include "platform/vehicle/car_description.h"
#include "platform/vehicle/vehicle_inputs.h"

namespace trelvona {

class VehicleModel {
 public:
  static constexpr int kWheels = 4;  // 0 FL, 1 FR, 2 RL, 3 RR
  // Behaviour presets of the global vehicle settings.
  static constexpr int kPresetNormal = 0;
  static constexpr int kPresetDrift = 2;

  struct Aids {
    bool abs = false;             // anti-lock brakes
    bool esp = false;             // stability control
    bool tcs = false;             // traction control
    bool steeringHelper = false;  // speed-sensitive steering and yaw damping
    bool operator==(const Aids&) const = default;
  };

  struct WheelState {
    Vector3 position;     // centre, world
    Quaternion rotation;  // steer, spin and camber, world
    bool onGround = false;
    float skid = 1;         // < 1 while the tyre is past its grip
    bool locked = false;    // braked past its grip (no anti-lock)
    bool spinning = false;  // driven past its grip (no traction control)
    float load = 0;         // N
  };

  // Builds the car at `position`/`rotation` (the pose of the car's origin).
  VehicleModel(PhysicsWorld& world, const CarDescription& description, const Vector3& position,
               const Quaternion& rotation, void* user = nullptr);
  ~VehicleModel();
  VehicleModel(const VehicleModel&) = delete;
  VehicleModel& operator=(const VehicleModel&) = delete;

  void SetInputs(const VehicleInputs& in);
  const VehicleInputs& inputs() const;

  // Signed along the car's heading.
  float SpeedKmh() const;
  bool drifting() const;
  float RearSlipDegrees() const;
  // At rest with the brakes on: the body sleeps so it cannot creep.
  bool parked() const;

  void SetAids(const Aids& aids);
  const Aids& aids() const;
  void SetBehaviourPreset(int preset);
  int behaviourPreset() const;
  void SetEngineRunning(bool on);
  bool engineRunning() const;
  void SetDriveType(DriveType type, float frontShare = 0.5f);
  // Engine figures the garage shows and the scene may change.
  void SetMaxSpeed(float kmh);
  void SetEngineTorque(float newtonMetres);
  void SetBrakeTorque(float newtonMetres);
  void SetNitrous(bool on, float strength);
  const CarDescription& description() const;

  // Camber in degrees (tilts the drawn wheel and costs a little side grip); suspension
  // distance is the wheel's rest length in metres.
  float Camber(int wheel) const;
  void SetCamber(int wheel, float degrees);
  float SuspensionDistance(int wheel) const;
  void SetSuspensionDistance(int wheel, float metres);
  WheelState Wheel(int wheel) const;

  // Pose of the car's origin.
  Vector3 Position() const;
  Quaternion Rotation() const;
  Vector3 Velocity() const;
  Vector3 AngularVelocity() const;
  void SetVelocity(const Vector3& linear, const Vector3& angular);
  // Moves the car and stops it (teleport, reset, script `place`).
  void Place(const Vector3& position, const Quaternion& rotation);
  void Stop();
  // Kinematic while being placed by hand (the reset button lifts the car this way).
  void SetKinematic(bool on);

  BodyId body() const;
  PhysicsWorld& world() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trelvona
