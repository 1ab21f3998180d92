#include "platform/vehicle/vehicle_model.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/physics/bullet_world.h"
#include "platform/engine/physics/ray_query.h"
#include "platform/vehicle/drift_detector.h"

namespace trelvona {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kMsToKmh = 3.6f;

// Tyre model on top of the ray-cast wheels. Bullet's wheels never spin up or lock, so
// a wheel asked for more drive or brake force than its load allows is treated as
// spinning or locked here: it pulls with its sliding grip and loses side grip.
constexpr float kLongitudinalGrip = 0.55f;  // forward grip as a share of `friction`
constexpr float kSlidingGrip = 0.7f;        // pull of a fully locked or spinning tyre, share of peak
constexpr float kAidedGrip = 0.95f;         // anti-lock and traction control hold just under peak
constexpr float kLockedSideGrip = 0.45f;
constexpr float kSpinningSideGrip = 0.6f;
constexpr float kDriftPresetRearGrip = 0.65f;  // lower rear grip lets the drift preset slide
constexpr float kHandbrakeShare = 1.5f;        // handbrake torque per rear wheel, share of brakeTorque
constexpr float kCamberGripLoss = 0.01f;       // per degree, up to 10 degrees

constexpr float kGovernorBand = 0.08f;  // engine force fades out over the last 8 % of max speed
constexpr float kReverseMaxKmh = 35;
constexpr float kNitrousSpeedGain = 0.2f;  // max speed raised by 20 % at full boost and strength 1
// Bullet's ray-cast vehicle can kick a car from rest with a huge first impulse; no road
// car pulls more than about 1.2 g.
constexpr float kMaxLaunchAcceleration = 12;
constexpr float kAeroDrag = 0.42f;            // N per (m/s)^2: half air density times drag area
constexpr float kRollingResistance = 0.015f;  // share of weight
// Off the gas in a drive gear the engine holds the car back, as a road car's does in
// gear: about 0.06 g at town speeds. It fades out below walking pace, where an automatic
// gearbox slips and a light tap on the gas still rolls the car a car's length.
constexpr float kEngineBraking = 0.06f;  // share of weight
constexpr float kEngineBrakingFullKmh = 12;
constexpr float kParkKmh = 1;
constexpr float kSteerRate = 4;  // full steering angles per second

constexpr float kDriftPresetMinKmh = 25;
constexpr float kNormalMinDriftKmh = 50;

constexpr float kEspMinKmh = 15;
constexpr float kEspYawTolerance = 0.08f;      // rad/s before the stability control acts
constexpr float kEspGain = 3;                  // brake N per (rad/s of error × kg)
constexpr float kHelperMinSteerShare = 0.35f;  // steering left at and above kHelperFullKmh
constexpr float kHelperFullKmh = 140;
constexpr float kHelperYawDamping = 1.5f;  // per second, with the wheel centred

// Wheel rays see solid bodies only: a trigger volume is not a road, and the chassis is
// not under its own wheels.
class SolidRaycaster : public btVehicleRaycaster {
 public:
  SolidRaycaster(btDynamicsWorld& world, const btCollisionObject* self) : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    RayQuery::Hit hit;
    auto solid = [this](const btCollisionObject* o) { return o != self_ && o->hasContactResponse(); };
    if (!RayQuery::Cast(world_, from, to, solid, hit)) return nullptr;
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(hit.object));
    if (!body) return nullptr;
    result.m_hitPointInWorld = hit.point;
    result.m_hitNormalInWorld = hit.normal;
    result.m_distFraction = hit.fraction;
    return body;
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject* self_;
};

bool IsRear(int wheel) { return wheel >= 2; }
bool IsLeft(int wheel) { return wheel % 2 == 0; }

}  // namespace

class VehicleModel::Impl : public btActionInterface {
 public:
  Impl(PhysicsWorld& w, const CarDescription& d, const Vector3& position, const Quaternion& rotation, void* user)
      : world(w), desc(d) {
    comLocal = desc.chassisCenter + desc.centerOfMassOffset;
    PhysicsWorld::BodyDesc b;
    b.shape = PhysicsWorld::Shape::Box;
    b.size = desc.chassisSize;
    b.center = -desc.centerOfMassOffset;
    b.motion = PhysicsWorld::Motion::Dynamic;
    b.mass = desc.mass;
    b.friction = 0.3f;
    b.position = position + rotation * comLocal;
    b.rotation = rotation;
    b.user = user;
    body = world.AddBody(b);
    chassis = static_cast<btRigidBody*>(world.NativeBody(body));
    chassis->forceActivationState(DISABLE_DEACTIVATION);
    // Continuous collision for the chassis so a fast car does not pass through a thin
    // wall between two steps (wheel rays get none).
    float minHalf = std::min({desc.chassisSize.x, desc.chassisSize.y, desc.chassisSize.z}) * 0.5f;
    chassis->setCcdMotionThreshold(minHalf * 0.5f);
    chassis->setCcdSweptSphereRadius(minHalf * 0.8f);

    btDynamicsWorld& dyn = world.native().dynamics();
    raycaster = std::make_unique<SolidRaycaster>(dyn, chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    for (int i = 0; i < kWheels; ++i) {
      Vector3 connection = desc.wheelPositions[i] + Vector3{0, desc.suspensionRestLength, 0} - comLocal;
      btWheelInfo& wi = vehicle->addWheel(BulletWorld::ToBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                          desc.suspensionRestLength, desc.wheelRadius, tuning, !IsRear(i));
      wi.m_suspensionStiffness = desc.suspensionStiffness;
      wi.m_wheelsDampingRelaxation = desc.suspensionDamping;
      wi.m_wheelsDampingCompression = desc.suspensionDamping * 0.8f;
      wi.m_rollInfluence = desc.rollInfluence;
      wi.m_frictionSlip = desc.friction;
      wi.m_maxSuspensionTravelCm = desc.suspensionRestLength * 100;
      // Bullet's default cap (6000 N) is below what a heavy car puts on one wheel in a turn.
      wi.m_maxSuspensionForce = desc.mass * kGravity * 4;
      wi.m_wheelsSuspensionForce = desc.mass * kGravity / kWheels;
      suspension[i] = desc.suspensionRestLength;
    }
    dyn.addAction(this);
    ApplyPreset();
  }

  ~Impl() override {
    world.native().dynamics().removeAction(this);
    world.RemoveBody(body);
  }

  // ---- the step -----------------------------------------------------------------
  void updateAction(btCollisionWorld*, btScalar step) override {
    float dt = static_cast<float>(step);
    if (kinematic) return;
    if (parked) {
      bool wantsToMove = !HoldsStill();
      bool knocked = chassis->getActivationState() != ISLAND_SLEEPING;
      if (!wantsToMove && !knocked) return;
      parked = false;
      chassis->forceActivationState(DISABLE_DEACTIVATION);
    }
    btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(2);
    float forwardBefore = static_cast<float>(forward.dot(chassis->getLinearVelocity()));

    ApplyControls(dt);
    vehicle->updateVehicle(step);
    ClampLaunch(forward, forwardBefore, dt);
    ApplyResistance(dt);
    UpdateDrift(dt);
    MaybePark();
  }

  void debugDraw(btIDebugDraw*) override {}

  float ForwardSpeed() const {
    return static_cast<float>(chassis->getWorldTransform().getBasis().getColumn(2).dot(chassis->getLinearVelocity()));
  }

  float MaxSteerDegrees(float kmh) const {
    if (!aids.steeringHelper) return desc.maxSteerAngle;
    float t = std::clamp(std::fabs(kmh) / kHelperFullKmh, 0.f, 1.f);
    return desc.maxSteerAngle * (1 - (1 - kHelperMinSteerShare) * t);
  }

  float DriveShare(int wheel) const {
    float front = 0;
    switch (desc.driveType) {
      case DriveType::FWD: front = 1; break;
      case DriveType::RWD: front = 0; break;
      case DriveType::AWD: front = 0.5f; break;
      case DriveType::BIASED: front = std::clamp(desc.frontShare, 0.f, 1.f); break;
    }
    return (IsRear(wheel) ? 1 - front : front) * 0.5f;
  }

  // What a tyre pulls when asked for `asked` beyond its `capacity`: just past the peak it
  // still gives nearly all of it, far past it only the sliding grip.
  static float Sliding(float capacity, float asked) {
    return capacity * (kSlidingGrip + (1 - kSlidingGrip) * capacity / asked);
  }

  void ApplyControls(float dt) {
    const float v = ForwardSpeed();
    const float kmh = v * kMsToKmh;
    const float gas = std::clamp(in.gas, 0.f, 1.f);
    const float brake = std::clamp(in.brake, 0.f, 1.f);
    const float handbrake = std::clamp(in.handbrake, 0.f, 1.f);
    const float boost = desc.useNitrous ? std::clamp(in.boost, 0.f, 1.f) * desc.nitrousStrength : 0.f;

    // Steering towards the asked angle at a finite rate.
    float target = std::clamp(in.steer, -1.f, 1.f) * MaxSteerDegrees(kmh) * mathf::kDeg2Rad;
    float rate = desc.maxSteerAngle * mathf::kDeg2Rad * kSteerRate * dt;
    steerAngle = mathf::MoveTowards(steerAngle, target, rate);
    vehicle->setSteeringValue(steerAngle, 0);
    vehicle->setSteeringValue(steerAngle, 1);

    // Engine force, faded out near the top speed of the gear.
    float direction = in.reverse ? -1.f : 1.f;
    float top = in.reverse ? kReverseMaxKmh : desc.maxSpeed * (1 + kNitrousSpeedGain * boost);
    float along = kmh * direction;
    float governor = std::clamp((top - along) / (kGovernorBand * top), 0.f, 1.f);
    float drive = engineOn ? gas * desc.engineTorque / desc.wheelRadius * (1 + (in.reverse ? 0 : boost)) * governor : 0;

    std::array<float, kWheels> brakeForce{};
    for (int i = 0; i < kWheels; ++i) {
      brakeForce[i] = brake * desc.brakeTorque / desc.wheelRadius;
      if (IsRear(i)) brakeForce[i] += handbrake * desc.brakeTorque * kHandbrakeShare / desc.wheelRadius;
    }
    float engineCut = 1;
    if (aids.esp) Stabilise(v, brakeForce, engineCut);
    drive *= engineCut;

    for (int i = 0; i < kWheels; ++i) {
      btWheelInfo& w = vehicle->getWheelInfo(i);
      float load = std::max(0.f, static_cast<float>(w.m_wheelsSuspensionForce));
      float capacity = desc.friction * kLongitudinalGrip * load;
      bool handbraked = IsRear(i) && handbrake > 0.01f;
      locked[i] = spinning[i] = false;
      float engineForce = 0, brakeImpulse = 0;
      if (brakeForce[i] > 1e-3f) {
        // No engine force on a braked wheel: Bullet lets any engine force override the brake.
        float f = brakeForce[i];
        if (f > capacity) {
          if (aids.abs && !handbraked) {
            f = capacity * kAidedGrip;
          } else {
            f = Sliding(capacity, f);
            locked[i] = true;
          }
        }
        // Bullet takes the brake as an impulse: force × dt keeps it independent of the rate.
        brakeImpulse = f * dt;
      } else {
        float f = drive * DriveShare(i);
        if (f > capacity) {
          if (aids.tcs && gas > 0.1f) {
            f = capacity * kAidedGrip;
          } else {
            f = Sliding(capacity, f);
            spinning[i] = true;
          }
        }
        engineForce = f * direction;
      }
      w.m_engineForce = engineForce;
      w.m_brake = brakeImpulse;

      float grip = 1;
      if (locked[i]) grip *= kLockedSideGrip;
      if (spinning[i]) grip *= kSpinningSideGrip;
      if (IsRear(i) && preset == kPresetDrift) grip *= kDriftPresetRearGrip;
      grip *= 1 - kCamberGripLoss * std::min(std::fabs(camber[i]), 10.f);
      w.m_frictionSlip = desc.friction * grip;
    }

    if (aids.steeringHelper && std::fabs(in.steer) < 0.1f && vehicle->getWheelInfo(0).m_raycastInfo.m_isInContact) {
      btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
      btVector3 w = chassis->getAngularVelocity();
      btScalar yaw = w.dot(up);
      chassis->setAngularVelocity(w - up * yaw * std::min(1.f, kHelperYawDamping * dt));
    }
  }

  // Stability control: compares the yaw rate with what the steering asks for and brakes
  // one wheel to pull the car back onto that line.
  void Stabilise(float v, std::array<float, kWheels>& brakeForce, float& engineCut) {
    if (v * kMsToKmh < kEspMinKmh) return;
    btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
    float yaw = static_cast<float>(chassis->getAngularVelocity().dot(up));
    float wheelbase = std::fabs(desc.wheelPositions[0].z - desc.wheelPositions[2].z);
    float wanted = v * std::tan(steerAngle) / std::max(wheelbase, 0.5f);
    float limit = desc.friction * kLongitudinalGrip * kGravity / v;
    wanted = std::clamp(wanted, -limit, limit);
    float error = std::fabs(yaw) - std::fabs(wanted);
    bool sameWay = yaw * wanted > 0 || std::fabs(wanted) < 0.02f;
    if (error > kEspYawTolerance && sameWay) {
      int outerFront = yaw > 0 ? 0 : 1;
      brakeForce[outerFront] += (error - kEspYawTolerance) * kEspGain * desc.mass;
      engineCut = 0.5f;
    } else if (error < -kEspYawTolerance && std::fabs(in.steer) > 0.1f) {
      int innerRear = wanted > 0 ? 3 : 2;
      brakeForce[innerRear] += (-error - kEspYawTolerance) * kEspGain * desc.mass;
    }
  }

  void ClampLaunch(const btVector3& forward, float before, float dt) {
    btVector3 vel = chassis->getLinearVelocity();
    float after = static_cast<float>(forward.dot(vel));
    float gained = std::fabs(after) - std::fabs(before);
    if (in.gas <= 0 || gained <= kMaxLaunchAcceleration * dt || after * before < 0) return;
    float allowed = std::fabs(before) + kMaxLaunchAcceleration * dt;
    float target = after > 0 ? allowed : -allowed;
    chassis->setLinearVelocity(vel + forward * (target - after));
  }

  void ApplyResistance(float dt) {
    btVector3 vel = chassis->getLinearVelocity();
    btScalar speed = vel.length();
    if (speed < 1e-3f) return;
    bool grounded = false;
    for (int i = 0; i < kWheels; ++i) grounded |= vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
    float force =
        kAeroDrag * static_cast<float>(speed * speed) + (grounded ? kRollingResistance * desc.mass * kGravity : 0.f);
    float impulse = std::min(force * dt, desc.mass * static_cast<float>(speed));
    chassis->applyCentralImpulse(-vel / speed * impulse);
    if (grounded) ApplyEngineBraking(dt);
  }

  // Along the heading only: a car sliding sideways is held by its tyres, not its engine.
  void ApplyEngineBraking(float dt) {
    if (!engineOn || in.gas > 0.05f) return;
    float v = ForwardSpeed();
    float share = std::clamp(std::fabs(v) * kMsToKmh / kEngineBrakingFullKmh, 0.f, 1.f);
    float impulse = std::min(kEngineBraking * share * desc.mass * kGravity * dt, desc.mass * std::fabs(v));
    btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(2);
    chassis->applyCentralImpulse(forward * (v > 0 ? -impulse : impulse));
  }

  void UpdateDrift(float dt) {
    const btTransform& t = chassis->getWorldTransform();
    Vector3 rearMid = (desc.wheelPositions[2] + desc.wheelPositions[3]) * 0.5f - comLocal;
    btVector3 rel = t.getBasis() * BulletWorld::ToBt(rearMid);
    btVector3 v = chassis->getVelocityInLocalPoint(rel);
    float f = static_cast<float>(v.dot(t.getBasis().getColumn(2)));
    float l = static_cast<float>(v.dot(t.getBasis().getColumn(0)));
    rearSlip = std::atan2(std::fabs(l), std::max(std::fabs(f), 0.01f)) * mathf::kRad2Deg;
    DriftDetector::Sample s;
    s.rearSlipDegrees = rearSlip;
    s.forwardKmh = ForwardSpeed() * kMsToKmh;
    s.rearOnGround =
        vehicle->getWheelInfo(2).m_raycastInfo.m_isInContact || vehicle->getWheelInfo(3).m_raycastInfo.m_isInContact;
    drift.Update(s, dt);
  }

  // A stopped car with the brakes on is put to sleep: Bullet's wheels cannot hold a car
  // on a slope, a sleeping body does not move at all.
  void MaybePark() {
    if (std::fabs(ForwardSpeed()) * kMsToKmh >= kParkKmh) return;
    if (!HoldsStill()) return;
    for (int i = 0; i < kWheels; ++i)
      if (!vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return;
    world.Sleep(body);
    parked = true;
    drift.Reset();
  }

  // The foot brake takes the engine off every wheel, so it holds the car whatever the
  // gas; the handbrake only holds the rear and needs the gas released.
  bool HoldsStill() const { return in.brake >= 0.1f || (in.handbrake >= 0.1f && in.gas < 0.05f); }

  void ApplyPreset() { drift.SetMinSpeed(preset == kPresetDrift ? kDriftPresetMinKmh : kNormalMinDriftKmh); }

  void Wake() {
    if (parked) {
      parked = false;
      chassis->forceActivationState(DISABLE_DEACTIVATION);
    }
  }

  void Place(const Vector3& position, const Quaternion& rotation) {
    Wake();
    world.SetPose(body, position + rotation * comLocal, rotation);
    StopNow();
    vehicle->resetSuspension();
    steerAngle = 0;
    drift.Reset();
  }

  void StopNow() {
    chassis->setLinearVelocity(btVector3(0, 0, 0));
    chassis->setAngularVelocity(btVector3(0, 0, 0));
  }

  PhysicsWorld& world;
  CarDescription desc;
  Vector3 comLocal;
  BodyId body = kNoBody;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<SolidRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  VehicleInputs in;
  Aids aids;
  int preset = kPresetNormal;
  bool engineOn = true;
  bool parked = false;
  bool kinematic = false;
  float steerAngle = 0;  // rad
  float rearSlip = 0;
  DriftDetector drift;
  std::array<float, kWheels> camber{};
  std::array<float, kWheels> suspension{};
  std::array<bool, kWheels> locked{}, spinning{};
};

VehicleModel::VehicleModel(PhysicsWorld& world, const CarDescription& description, const Vector3& position,
                           const Quaternion& rotation, void* user)
    : impl_(std::make_unique<Impl>(world, description, position, rotation, user)) {}

VehicleModel::~VehicleModel() = default;

void VehicleModel::SetInputs(const VehicleInputs& in) { impl_->in = in; }
const VehicleInputs& VehicleModel::inputs() const { return impl_->in; }
float VehicleModel::SpeedKmh() const { return impl_->ForwardSpeed() * kMsToKmh; }
bool VehicleModel::drifting() const { return impl_->drift.drifting(); }
float VehicleModel::RearSlipDegrees() const { return impl_->rearSlip; }
bool VehicleModel::parked() const { return impl_->parked; }
void VehicleModel::SetAids(const Aids& aids) { impl_->aids = aids; }
const VehicleModel::Aids& VehicleModel::aids() const { return impl_->aids; }
void VehicleModel::SetBehaviourPreset(int preset) {
  impl_->preset = preset;
  impl_->ApplyPreset();
}
int VehicleModel::behaviourPreset() const { return impl_->preset; }
void VehicleModel::SetEngineRunning(bool on) { impl_->engineOn = on; }
bool VehicleModel::engineRunning() const { return impl_->engineOn; }
void VehicleModel::SetDriveType(DriveType type, float frontShare) {
  impl_->desc.driveType = type;
  impl_->desc.frontShare = frontShare;
}
void VehicleModel::SetMaxSpeed(float kmh) { impl_->desc.maxSpeed = std::max(kmh, 1.f); }
void VehicleModel::SetEngineTorque(float nm) { impl_->desc.engineTorque = std::max(nm, 0.f); }
void VehicleModel::SetBrakeTorque(float nm) { impl_->desc.brakeTorque = std::max(nm, 0.f); }
void VehicleModel::SetNitrous(bool on, float strength) {
  impl_->desc.useNitrous = on;
  impl_->desc.nitrousStrength = std::max(strength, 0.f);
}
const CarDescription& VehicleModel::description() const { return impl_->desc; }

float VehicleModel::Camber(int wheel) const { return wheel >= 0 && wheel < kWheels ? impl_->camber[wheel] : 0.f; }
void VehicleModel::SetCamber(int wheel, float degrees) {
  if (wheel >= 0 && wheel < kWheels) impl_->camber[wheel] = degrees;
}
float VehicleModel::SuspensionDistance(int wheel) const {
  return wheel >= 0 && wheel < kWheels ? impl_->suspension[wheel] : 0.f;
}
void VehicleModel::SetSuspensionDistance(int wheel, float metres) {
  if (wheel < 0 || wheel >= kWheels) return;
  metres = std::clamp(metres, 0.02f, 1.f);
  impl_->suspension[wheel] = metres;
  btWheelInfo& w = impl_->vehicle->getWheelInfo(wheel);
  w.m_suspensionRestLength1 = metres;
  w.m_maxSuspensionTravelCm = metres * 100;
  impl_->Wake();
}

VehicleModel::WheelState VehicleModel::Wheel(int wheel) const {
  WheelState s;
  if (wheel < 0 || wheel >= kWheels) return s;
  btRaycastVehicle& v = *impl_->vehicle;
  // Placing the wheel clears its contact from the last step; the car's own controls read
  // that contact before the next one, so it is kept as the step left it.
  const btWheelInfo::RaycastInfo contact = v.getWheelInfo(wheel).m_raycastInfo;
  v.updateWheelTransform(wheel, true);
  btWheelInfo& w = v.getWheelInfo(wheel);
  w.m_raycastInfo = contact;
  s.position = BulletWorld::FromBt(w.m_worldTransform.getOrigin());
  // Steer about the car's up axis, camber about the wheel's heading (negative camber
  // leans the top of the wheel inwards), spin about the axle.
  float camber = IsLeft(wheel) ? impl_->camber[wheel] : -impl_->camber[wheel];
  s.rotation = Rotation() * Quaternion::AngleAxis(w.m_steering * mathf::kRad2Deg, Vector3::Up()) *
               Quaternion::AngleAxis(camber, Vector3::Forward()) *
               Quaternion::AngleAxis(static_cast<float>(w.m_rotation) * mathf::kRad2Deg, Vector3::Right());
  s.onGround = w.m_raycastInfo.m_isInContact;
  s.skid = static_cast<float>(w.m_skidInfo);
  s.locked = impl_->locked[wheel];
  s.spinning = impl_->spinning[wheel];
  s.load = static_cast<float>(w.m_wheelsSuspensionForce);
  return s;
}

Vector3 VehicleModel::Position() const { return impl_->world.Position(impl_->body) - Rotation() * impl_->comLocal; }
Quaternion VehicleModel::Rotation() const { return impl_->world.Rotation(impl_->body); }
Vector3 VehicleModel::Velocity() const { return impl_->world.LinearVelocity(impl_->body); }
Vector3 VehicleModel::AngularVelocity() const { return impl_->world.AngularVelocity(impl_->body); }
void VehicleModel::SetVelocity(const Vector3& linear, const Vector3& angular) {
  impl_->Wake();
  impl_->world.SetVelocity(impl_->body, linear, angular);
}
void VehicleModel::Place(const Vector3& position, const Quaternion& rotation) { impl_->Place(position, rotation); }
void VehicleModel::Stop() { impl_->StopNow(); }

void VehicleModel::SetKinematic(bool on) {
  if (impl_->kinematic == on) return;
  impl_->Wake();
  impl_->kinematic = on;
  impl_->world.SetMotion(impl_->body, on ? PhysicsWorld::Motion::Kinematic : PhysicsWorld::Motion::Dynamic);
  if (!on) impl_->chassis->forceActivationState(DISABLE_DEACTIVATION);
}

BodyId VehicleModel::body() const { return impl_->body; }
PhysicsWorld& VehicleModel::world() const { return impl_->world; }

}  // namespace trelvona
