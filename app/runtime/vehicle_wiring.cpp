// Gives each run its physics simulation and the vehicle package's script support: the
// `drive` autopilot and the `$vehicle.*` engine values.
#include "app/runtime/game_runtime.h"
#include "app/runtime/runtime_wiring.h"
#include "platform/engine/log.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/static_chunk.h"
#include "platform/traffic/lane_graph.h"
#include "platform/vehicle/vehicle_autopilot.h"
#include "platform/vehicle/vehicle_settings.h"

namespace trelvona {

namespace {

std::string NumberOnly(const Value& v, const std::function<void(double)>& apply) {
  if (v.kind != Value::Kind::Number) return "expected a number";
  apply(v.number);
  return "";
}

// Whether the city's buildings, walls, lamps or a roundabout's island stand between the
// car and the target: rays along both sides and the middle of the car's way, low enough
// for the island, above the kerbs.
bool BuiltUpBetween(Engine& engine, const Vector3& from, const Vector3& to) {
  constexpr float kHeight = 0.3f, kHalfWidth = 1.0f;
  Vector3 d{to.x - from.x, 0, to.z - from.z};
  float length = d.Magnitude();
  if (length < 0.5f) return false;
  d = d * (1 / length);
  Vector3 side{d.z, 0, -d.x};
  for (float offset : {-kHalfWidth, 0.f, kHalfWidth}) {
    Vector3 a = Vector3{from.x, kHeight, from.z} + side * offset;
    RaycastHit hit;
    if (engine.Raycast(a, d, hit, length) && dynamic_cast<StaticChunk*>(hit.collider)) return true;
  }
  return false;
}

// The way along the city's lanes, when the straight line to the target is built up.
std::vector<Vector3> RoadRoute(Engine& engine, GameObject* car, const Vector3& target) {
  Vector3 from = car->transform().position();
  if (!BuiltUpBetween(engine, from, target)) return {};
  LaneGraph lanes(engine.Find("TrafficLanes"));
  if (lanes.empty()) return {};
  return lanes.Route(from, car->transform().forward(), target);
}

void AddVehicleProperties(GameRuntime& rt) {
  Engine& e = rt.engine();
  auto& props = rt.properties();
  props["$vehicle.controllerType"] = {
      [&e] {
        return Value::String(
            VehicleSettings::For(e).controllerType() == VehicleSettings::ControllerType::Mobile ? "mobile" : "other");
      },
      [&e](const Value& v) {
        if (v.text != "mobile" && v.text != "other") return std::string("expected mobile or other");
        VehicleSettings::For(e).SetControllerType(v.text == "mobile" ? VehicleSettings::ControllerType::Mobile
                                                                     : VehicleSettings::ControllerType::Other);
        return std::string();
      }};
  props["$vehicle.mobileController"] = {
      [&e] { return Value::Number(VehicleSettings::For(e).mobileController()); },
      [&e](const Value& v) {
        return NumberOnly(v, [&e](double x) { VehicleSettings::For(e).SetMobileController(static_cast<int>(x)); });
      }};
  props["$vehicle.units"] = {[&e] { return Value::Number(VehicleSettings::For(e).units); },
                             [&e](const Value& v) {
                               return NumberOnly(
                                   v, [&e](double x) { VehicleSettings::For(e).units = static_cast<int>(x); });
                             }};
  props["$vehicle.behaviourPreset"] = {
      [&e] { return Value::Number(VehicleSettings::For(e).behaviourPreset); },
      [&e](const Value& v) {
        return NumberOnly(v, [&e](double x) { VehicleSettings::For(e).behaviourPreset = static_cast<int>(x); });
      }};
}

}  // namespace

std::string WireVehicles(GameRuntime& rt) {
  Engine& e = rt.engine();
  auto* physics = e.Own(std::make_unique<BulletPhysicsBackend>());
  e.SetService<BulletPhysicsBackend>(physics);
  e.SetPhysics(physics);
  AddVehicleProperties(rt);

  rt.hooks().drive = [&rt](GameObject* car, GameObject* target, float kmh, float timeout) -> std::string {
    auto* pilot = car->GetComponent<VehicleAutopilot>();
    if (!pilot) pilot = car->AddComponent<VehicleAutopilot>();
    Vector3 goal = target->transform().position();
    pilot->Drive(goal, kmh, timeout, RoadRoute(rt.engine(), car, goal));
    // Frames run until the autopilot says it is done; the timeout is its own.
    const float dt = 1.f / 60.f;
    for (int frame = 0; !pilot->done() && frame < static_cast<int>((timeout + 5) / dt); ++frame) rt.Step(dt);
    if (pilot->status() == Autopilot::Status::Arrived) return "";
    return "the car " + car->Path() + " did not reach " + target->Path() + " within " +
           std::to_string(static_cast<int>(timeout)) + " s";
  };
  return "";
}

}  // namespace trelvona
