/*
 * Carries the car's public fields into a VehicleModel and reports the model's speed and drifting
 * back. Enabling builds the model and attaches its body to the Bullet backend on behalf of the
 * Rigidbody. Each FixedUpdate then copies the fields over again, so they can be written at any
 * time without a call to announce it. Disabling or destroying detaches the body and frees the
 * model.
 */
#include "platform/vehicle/vehicle_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/rigidbody.h"
#include "platform/vehicle/vehicle_registry.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {

void VehicleController::WheelSettings::Describe(Fields& f) {
  f.field("camber", camber);
  f.field("suspensionDistance", suspensionDistance);
}

void VehicleController::Describe(Fields& f) {
  f.field("car", car);
  f.field("gasInput", gasInput);
  f.field("brakeInput", brakeInput);
  f.field("steerInput", steerInput);
  f.field("handbrakeInput", handbrakeInput);
  f.field("boostInput", boostInput);
  f.field("reverseGear", reverseGear);
  f.field("parkGear", parkGear);
  f.field("abs", abs);
  f.field("esp", esp);
  f.field("tcs", tcs);
  f.field("steeringHelper", steeringHelper);
  f.field("engineRunning", engineRunning);
  f.field("canControl", canControl);
  f.field("externalController", externalController);
  f.field("playerVehicle", playerVehicle);
  f.field("wheel", wheel);
  f.property("speed", [this] { return Value::Number(speed()); });
  f.property("drifting", [this] { return Value::Bool(drifting()); });
  f.property("useNitrous", [this] { return Value::Bool(car.useNitrous); });
  f.property(
      "driveType", [this] { return Value::String(DriveTypeName(car.driveType)); },
      [this](const Value& v) -> std::string {
        return v.kind == Value::Kind::String && ParseDriveType(v.text, car.driveType)
                   ? ""
                   : "is not FWD, RWD, AWD or BIASED";
      });
  // The setter holds a reference into `car`, so it must not outlive this component. The model gets
  // the new figure at the next PushSettings.
  auto number = [](float& ref) {
    return [&ref](const Value& v) -> std::string {
      if (v.kind != Value::Kind::Number) return "is not a number";
      ref = static_cast<float>(v.number);
      return "";
    };
  };
  f.property(
      "maxSpeed", [this] { return Value::Number(car.maxSpeed); }, number(car.maxSpeed));
  f.property(
      "engineTorque", [this] { return Value::Number(car.engineTorque); }, number(car.engineTorque));
  f.property(
      "brakeTorque", [this] { return Value::Number(car.brakeTorque); }, number(car.brakeTorque));
}

void VehicleController::OnEnable() {
  Build();
  if (playerVehicle) {
    VehicleRegistry::For(engine()).Register(this);
    // Kept apart from playerVehicle, which can be flipped while the car is enabled; leaving the
    // registry has to match having joined it.
    registered_ = true;
  }
}

void VehicleController::OnDisable() {
  if (registered_) VehicleRegistry::For(engine()).Unregister(this);
  registered_ = false;
  Teardown();
}

// After an OnDisable this does nothing: registered_ is already false and model_ null.
void VehicleController::OnDestroy() {
  if (registered_) VehicleRegistry::For(engine()).Unregister(this);
  registered_ = false;
  Teardown();
}

void VehicleController::Build() {
  if (model_) return;
  backend_ = dynamic_cast<BulletPhysicsBackend*>(engine().physics());
  auto* rb = gameObject()->GetComponent<Rigidbody>();
  if (!backend_ || !rb) {
    Log::Warning("VehicleController on " + gameObject()->Path() + " needs Bullet physics and a Rigidbody");
    return;
  }
  CarDescription d = car;
  // A positive Rigidbody mass wins: 1200 there against 1500 in `car` builds a 1200 kg model. Only
  // the copy changes.
  d.mass = rb->mass > 0 ? rb->mass : car.mass;
  model_ = std::make_unique<VehicleModel>(backend_->world(), d, transform().position(), transform().rotation());
  for (int i = 0; i < VehicleModel::kWheels; ++i) {
    // Below 0 means not set, so the built rest length is filled in; a distance given beforehand
    // stays and reaches the model through PushSettings.
    if (wheel[i].suspensionDistance < 0) wheel[i].suspensionDistance = model_->SuspensionDistance(i);
  }
  // The callbacks below hold this bare pointer, so the body must be detached before model_ is
  // freed.
  VehicleModel* m = model_.get();
  BulletPhysicsBackend::ExternalBody ext;
  ext.body = m->body();
  ext.place = [m](const Vector3& p, const Quaternion& q) { m->Place(p, q); };
  ext.position = [m] { return m->Position(); };
  ext.rotation = [m] { return m->Rotation(); };
  ext.setKinematic = [m](bool on) { m->SetKinematic(on); };
  backend_->AttachBody(rb, std::move(ext));
  PushSettings();
}

void VehicleController::Teardown() {
  if (!model_) return;
  // backend_ is a remembered pointer, so it is used only while it is still the engine's physics.
  if (auto* rb = gameObject()->GetComponent<Rigidbody>(); rb && backend_ == engine().physics())
    backend_->DetachBody(rb);
  model_.reset();
}

void VehicleController::PushSettings() {
  VehicleModel& m = *model_;
  m.SetAids({abs, esp, tcs, steeringHelper});
  m.SetBehaviourPreset(VehicleSettings::For(engine()).behaviourPreset);
  m.SetEngineRunning(engineRunning);
  m.SetDriveType(car.driveType, car.frontShare);
  m.SetMaxSpeed(car.maxSpeed);
  m.SetEngineTorque(car.engineTorque);
  m.SetBrakeTorque(car.brakeTorque);
  m.SetNitrous(car.useNitrous, car.nitrousStrength);
  for (int i = 0; i < VehicleModel::kWheels && i < static_cast<int>(wheel.size()); ++i) {
    if (m.Camber(i) != wheel[i].camber) m.SetCamber(i, wheel[i].camber);
    // Sent only on a difference, because SetSuspensionDistance wakes a parked car; an
    // unconditional call each tick would undo the sleep that holds it on a slope.
    if (wheel[i].suspensionDistance >= 0 && m.SuspensionDistance(i) != wheel[i].suspensionDistance)
      m.SetSuspensionDistance(i, wheel[i].suspensionDistance);
  }
  m.SetInputs(inputs());
}

void VehicleController::FixedUpdate() {
  if (model_) PushSettings();
}

float VehicleController::speed() const { return model_ ? model_->SpeedKmh() : 0.f; }
bool VehicleController::drifting() const { return model_ && model_->drifting(); }

VehicleInputs VehicleController::inputs() const {
  // Filled by position, so the order must follow the members of VehicleInputs.
  VehicleInputs in{gasInput, brakeInput, steerInput, handbrakeInput, boostInput, reverseGear};
  // Park counts as full handbrake whatever handbrakeInput says, which lets a stopped car go to
  // sleep once the gas is released.
  if (parkGear) in.handbrake = 1;
  return in;
}

// Leaves parkGear alone. Feeding inputs() back in while in park stores handbrakeInput as 1, and
// that stays after park is released.
void VehicleController::SetInputs(const VehicleInputs& in) {
  gasInput = in.gas;
  brakeInput = in.brake;
  steerInput = in.steer;
  handbrakeInput = in.handbrake;
  boostInput = in.boost;
  reverseGear = in.reverse;
}

void VehicleController::Place(const Vector3& position, const Quaternion& rotation) {
  // The transform is set even without a model, so a later Build starts from this pose.
  transform().set_position(position);
  transform().set_rotation(rotation);
  if (model_) model_->Place(position, rotation);
}

}  // namespace trelvona
