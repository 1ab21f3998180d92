// Cost of one fixed physics step of a busy online room, through the engine and the same
// physics backend the game runs on: 12 player cars (VehicleController on a Rigidbody)
// lapping circuits on a ground slab among a few hundred static boxes, and 40 kinematic
// traffic-sized bodies running down their lanes. Each car is steered round its own
// circuit at town speed, so every measured step simulates twelve cars driving on the
// ground; the run fails if any of them stops doing so. Printed as milliseconds per step
// and as a share of the 20 ms fixed step, beside the same room without the cars.
// A program, not a test.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

using namespace trelvona;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kFixedStep = 0.02f;
constexpr int kSettleSteps = 150;
constexpr int kSteps = 5000;  // 100 s of driving
constexpr float kCircuitRadius = 30;
constexpr float kTargetKmh = 40;
constexpr int kTrafficBodies = 40;

// A car's circuit: a circle round `centre`, driven clockwise seen from above.
struct Circuit {
  Vector3 centre;
  Vector3 Radial(const Vector3& p) const {
    Vector3 r = p - centre;
    r.y = 0;
    return r.Normalized();
  }
  float Offset(const Vector3& p) const {
    Vector3 r = p - centre;
    r.y = 0;
    return r.Magnitude() - kCircuitRadius;
  }
  Vector3 Tangent(const Vector3& p) const { return Vector3::Cross(Vector3::Up(), Radial(p)); }
  Vector3 Start() const { return centre + Vector3{kCircuitRadius, 0.05f, 0}; }
};

// Twelve circuits on a 4 x 3 grid; traffic lanes run between the rows and outside them.
std::vector<Circuit> Circuits() {
  std::vector<Circuit> out;
  for (float z : {-80.f, 0.f, 80.f})
    for (float x : {-120.f, -40.f, 40.f, 120.f}) out.push_back({{x, 0, z}});
  return out;
}
constexpr float kLanes[] = {-140, -40, 40, 140};

struct Driver {
  VehicleController* car;
  Circuit circuit;
  int stoppedSteps = 0;  // measured steps on which the car was not driving

  // Steers towards the circuit's tangent, pulled back onto the circle, at town speed.
  void Inputs() {
    Transform& t = car->transform();
    Vector3 p = t.position();
    float pull = std::clamp(0.15f * circuit.Offset(p), -1.f, 1.f);
    Vector3 want = (circuit.Tangent(p) - circuit.Radial(p) * pull).Normalized();
    Vector3 forward = t.forward();
    forward.y = 0;
    forward = forward.Normalized();
    float turn = std::asin(std::clamp(Vector3::Cross(forward, want).y, -1.f, 1.f));
    if (Vector3::Dot(forward, want) < 0) turn = turn < 0 ? -1.5f : 1.5f;
    float speed = car->speed();
    car->SetInputs({.gas = speed < kTargetKmh ? 0.7f : 0.f,
                    .brake = speed > kTargetKmh + 10 ? 0.3f : 0.f,
                    .steer = std::clamp(2.5f * turn, -1.f, 1.f)});
  }

  // On the slab, upright, rolling and on its circuit.
  bool Driving() const {
    VehicleModel* m = car->model();
    if (!m) return false;
    int grounded = 0;
    for (int i = 0; i < VehicleModel::kWheels; ++i) grounded += m->Wheel(i).onGround ? 1 : 0;
    Vector3 p = m->Position();
    Vector3 up = m->Rotation() * Vector3::Up();
    return grounded >= 3 && up.y > 0.8f && p.y > -0.5f && p.y < 1.5f && m->SpeedKmh() > 20 &&
           std::fabs(circuit.Offset(p)) < 8;
  }
};

GameObject* Box(Engine& e, const char* name, const Vector3& at, const Vector3& size) {
  GameObject* o = e.CreateObject(name);
  o->transform().set_position(at);
  o->AddComponent<BoxCollider>()->size = size;
  return o;
}

bool NearCircuitOrLane(const Vector3& p, const std::vector<Circuit>& circuits) {
  for (const Circuit& c : circuits)
    if (Vector3::Distance({p.x, 0, p.z}, c.centre) < kCircuitRadius + 8) return true;
  for (float lane : kLanes)
    if (std::fabs(p.z - lane) < 4) return true;
  return false;
}

struct Room {
  BulletPhysicsBackend backend;
  Engine engine;
  std::vector<Driver> drivers;
  std::vector<GameObject*> traffic;

  explicit Room(bool withCars) {
    engine.SetPhysics(&backend);
    auto circuits = Circuits();
    Box(engine, "Ground", {0, -1, 0}, {2000, 2, 2000});
    int boxes = 0;
    for (int i = 0; i < 900 && boxes < 400; ++i) {  // kerbs, walls, props of a city block
      Vector3 at{-200.f + static_cast<float>(i % 30) * 14.f, 1.5f, -200.f + static_cast<float>(i / 30) * 14.f + 7};
      if (NearCircuitOrLane(at, circuits)) continue;
      Box(engine, "Prop", at, {2, 3, 2});
      ++boxes;
    }
    for (int i = 0; i < kTrafficBodies; ++i) {
      GameObject* o = Box(engine, "Traffic", {-195.f + static_cast<float>(i % 10) * 40.f, 0.7f, kLanes[i / 10]},
                          {4.2f, 1.4f, 1.8f});
      o->AddComponent<Rigidbody>()->isKinematic = true;
      traffic.push_back(o);
    }
    if (withCars)
      for (const Circuit& c : circuits) drivers.push_back({AddCar(c), c});
  }
  VehicleController* AddCar(const Circuit& c) {
    GameObject* o = engine.CreateObject("Car");
    o->transform().set_position(c.Start());
    o->transform().set_rotation(Quaternion::LookRotation(c.Tangent(c.Start())));
    o->AddComponent<Rigidbody>()->mass = 1400;
    o->AddComponent<BoxCollider>()->size = {1.8f, 0.9f, 4.3f};
    return o->AddComponent<VehicleController>();
  }

  // One frame of exactly one fixed step: inputs, traffic moved, the engine's tick.
  void Step() {
    for (Driver& d : drivers) d.Inputs();
    for (GameObject* t : traffic) {
      Vector3 p = t->transform().position();
      p.x = p.x > 200 ? -200 : p.x + 10 * kFixedStep;  // 36 km/h down its lane
      t->transform().set_position(p);
    }
    engine.Tick(kFixedStep);
  }
};

struct Result {
  double ms = 0;
  int driving = 0;
  int everStopped = 0;
};

Result Run(bool withCars) {
  Room room(withCars);
  for (int i = 0; i < kSettleSteps; ++i) room.Step();  // cars up to speed on their circuits
  Clock::duration spent{};
  for (int i = 0; i < kSteps; ++i) {
    auto t0 = Clock::now();
    room.Step();
    spent += Clock::now() - t0;
    for (Driver& d : room.drivers) d.stoppedSteps += d.Driving() ? 0 : 1;
  }
  Result r;
  r.ms = std::chrono::duration<double, std::milli>(spent).count() / kSteps;
  for (const Driver& d : room.drivers) {
    r.driving += d.Driving() ? 1 : 0;
    r.everStopped += d.stoppedSteps > 0 ? 1 : 0;
  }
  return r;
}

void Row(const char* what, double ms) {
  std::printf("%-36s %9.3f ms %8.2f %% of the %.0f ms fixed step\n", what, ms, 100 * ms / (kFixedStep * 1000),
              kFixedStep * 1000);
}

}  // namespace

int main() {
  Result cars = Run(true);
  Result trafficOnly = Run(false);
  std::printf("room step over %d steps (%.0f s), through the engine's physics backend\n", kSteps, kSteps * kFixedStep);
  Row("12 cars + 40 traffic bodies", cars.ms);
  Row("40 traffic bodies, no cars", trafficOnly.ms);
  std::printf("%-36s %9.2f\n", "cars / no cars", cars.ms / trafficOnly.ms);
  std::printf("cars driving at the end: %d of 12; cars that stopped driving during the run: %d\n", cars.driving,
              cars.everStopped);
  if (cars.driving != 12 || cars.everStopped != 0) {
    std::fprintf(stderr,
                 "FAILED: not every car drove on the ground for the whole run; the figure above does not "
                 "measure twelve driving cars\n");
    return 1;
  }
  return 0;
}
