// What the cities as places cost, measured in one run beside the empty ground they
// replaced: loading the day city, a headless free-drive frame with 48 traffic cars, and
// one physics step of the city's static world through the engine's physics backend with
// 12 cars driving and 40 traffic cars. A program, not a test; prints milliseconds and
// each figure's share of its goal.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime/game_runtime.h"
#include "app/runtime/script_runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics/bullet_physics_backend.h"
#include "platform/engine/scene_file.h"
#include "platform/traffic/traffic_car.h"
#include "platform/traffic/traffic_waypoint.h"
#include "platform/vehicle/vehicle_model.h"

using namespace trelvona;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kFrame = 1.f / 60;
constexpr float kFixedStep = 0.02f;
constexpr double kLoadGoalMs = 200, kFrameGoalMs = 0.5, kStepGoalMs = 0.4;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Game {
  std::string dataDir;
  std::unique_ptr<GameRuntime> rt;
  std::unique_ptr<ScriptRunner> run;
  explicit Game(const char* name) {
    RuntimeOptions o;
    o.dataDir = (fs::temp_directory_path() / ("trelvona-bench-city-" + std::string(name) + std::to_string(::getpid())))
                    .string();
    o.seeded = true;
    o.seed = 1;
    dataDir = o.dataDir;
    rt = std::make_unique<GameRuntime>(o);
    std::string error;
    if (!rt->Open(error)) std::fprintf(stderr, "%s\n", error.c_str());
    run = std::make_unique<ScriptRunner>(*rt);
  }
  ~Game() {
    run.reset();
    rt.reset();
    fs::remove_all(dataDir);
  }
  void Line(const std::string& line) {
    auto r = run->RunLine(line);
    if (r.status != LineStatus::Ok) std::fprintf(stderr, "%s: %s\n", line.c_str(), r.message.c_str());
  }
};

// The day city from the menu, until every component has started; best of a few loads.
double LoadDayCity(Game& g) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    g.Line("scene 0");
    auto t0 = Clock::now();
    g.Line("scene 1");
    best = std::min(best, Ms(Clock::now() - t0));
  }
  return best;
}

// Reading and building the generated place alone (chunks and lanes), the load's share of it.
double LoadPlaceOnly(Game& g) {
  std::string file = g.rt->contentDir() + "/generated/city/day.json";
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    auto scene = LoadSceneFile(g.rt->engine(), file);
    best = std::min(best, Ms(Clock::now() - t0));
  }
  return best;
}

double FreeDriveFrame(Game& g, int traffic) {
  g.Line("scene 0");
  g.Line("key set plain TrafficSystem int " + std::string(traffic > 0 ? "1" : "0"));
  g.Line("key set secure GameMode string FreeDrive");
  g.Line("scene 1");
  if (traffic > 0) {
    g.Line("set @TrafficSystem.carCount " + std::to_string(traffic));
    g.Line("call @TrafficSystem LoadCars 0");
  }
  g.Line("run 2");
  if (traffic > 0)
    std::printf("(free drive: %zu traffic cars)\n", g.rt->engine().FindObjectsOfType<TrafficCar>().size());
  constexpr int kFrames = 600;
  auto t0 = Clock::now();
  for (int i = 0; i < kFrames; ++i) g.rt->Step(kFrame);
  return Ms(Clock::now() - t0) / kFrames;
}

// Cars on the city's lanes, spread over the graph, driving with a slow weave.
struct Drivers {
  std::vector<std::unique_ptr<VehicleModel>> cars;
  int tick = 0;
  Drivers(PhysicsWorld& world, const std::vector<Vector3>& at) {
    for (const Vector3& p : at)
      cars.push_back(std::make_unique<VehicleModel>(world, CarDescription{}, p + Vector3{0, 0.05f, 0}, Quaternion{}));
  }
  void Inputs() {
    ++tick;
    for (size_t i = 0; i < cars.size(); ++i)
      cars[i]->SetInputs(
          {.gas = 0.6f, .steer = 0.3f * std::sin(static_cast<float>(tick) * 0.01f + static_cast<float>(i))});
  }
};

constexpr int kSteps = 1500;

// The real day city's static world (one body per chunk) through the engine's backend.
double CityStep(Game& g) {
  g.Line("scene 0");
  g.Line("key set plain TrafficSystem int 1");
  g.Line("key set secure GameMode string 0");
  g.Line("scene 1");
  g.Line("set @TrafficSystem.carCount 40");
  g.Line("call @TrafficSystem LoadCars 0");
  g.Line("step 2");
  Engine& engine = g.rt->engine();
  auto* backend = dynamic_cast<BulletPhysicsBackend*>(engine.physics());
  auto waypoints = WaypointsUnder(engine.Find("TrafficLanes"));
  std::vector<Vector3> at;
  for (size_t i = 0; i < 12; ++i) at.push_back(waypoints[(i * 97 + 5) % waypoints.size()]->transform().position());
  Drivers drivers(backend->world(), at);
  auto traffic = engine.FindObjectsOfType<TrafficCar>();
  Clock::duration spent{};
  for (int i = 0; i < 100 + kSteps; ++i) {
    drivers.Inputs();
    for (auto* t : traffic) t->FixedUpdate();  // traffic moves before the step, as in a frame
    auto t0 = Clock::now();
    backend->Step(engine, kFixedStep);
    if (i >= 100) spent += Clock::now() - t0;
  }
  float moved = 0;
  for (size_t i = 0; i < drivers.cars.size(); ++i) moved += (drivers.cars[i]->Position() - at[i]).Magnitude();
  std::printf("(city step: %zu traffic cars, player cars moved %.0f m on average)\n", traffic.size(), moved / 12);
  return Ms(spent) / kSteps;
}

// The empty city as it was: a ground slab and a few hundred static boxes, the same cars.
double EmptyCityStep() {
  PhysicsWorld world;
  PhysicsWorld::BodyDesc ground;
  ground.size = {400, 1, 400};
  ground.position = {0, -0.5f, 0};
  world.AddBody(ground);
  for (int i = 0; i < 300; ++i) {
    PhysicsWorld::BodyDesc b;
    b.size = {0.4f, 0.7f, 0.4f};
    b.position = {-150.f + static_cast<float>(i % 20) * 15.f, 0.35f, -150.f + static_cast<float>(i / 20) * 20.f + 7};
    world.AddBody(b);
  }
  std::vector<Vector3> at;
  for (int i = 0; i < 12; ++i) at.push_back({-110.f + static_cast<float>(i) * 20.f, 0, -195});
  Drivers drivers(world, at);
  std::vector<BodyId> traffic;
  for (int i = 0; i < 40; ++i) {
    PhysicsWorld::BodyDesc b;
    b.size = {1.8f, 1.4f, 4.2f};
    b.motion = PhysicsWorld::Motion::Kinematic;
    b.position = {-195.f + static_cast<float>(i % 10) * 40.f, 0.8f, -150.f + static_cast<float>(i / 10) * 40.f};
    traffic.push_back(world.AddBody(b));
  }
  Clock::duration spent{};
  for (int i = 0; i < 100 + kSteps; ++i) {
    drivers.Inputs();
    for (BodyId t : traffic) {
      Vector3 p = world.Position(t);
      p.z = p.z > 190 ? -190 : p.z + 10 * kFixedStep;
      world.SetPose(t, p, {});
    }
    auto t0 = Clock::now();
    world.Step(kFixedStep);
    if (i >= 100) spent += Clock::now() - t0;
  }
  return Ms(spent) / kSteps;
}

void Row(const char* what, double ms, double goal, const char* empty, double emptyMs) {
  std::printf("%-44s %9.3f ms %7.0f %% of %.1f ms", what, ms, 100 * ms / goal, goal);
  if (empty) std::printf("   (%s: %.3f ms)", empty, emptyMs);
  std::printf("\n");
}

}  // namespace

int main() {
  Game g("main");
  double load = LoadDayCity(g);
  double place = LoadPlaceOnly(g);
  double frameOff = FreeDriveFrame(g, 0);
  double frame48 = FreeDriveFrame(g, 48);
  double step = CityStep(g);
  double emptyStep = EmptyCityStep();
  Row("day city scene load, everything in place", load, kLoadGoalMs, "of it the place's chunks and lanes", place);
  Row("headless free-drive frame, 48 traffic cars", frame48, kFrameGoalMs, "no traffic", frameOff);
  Row("physics step, city, 12 cars + 40 traffic", step, kStepGoalMs, "empty ground, same cars", emptyStep);
  return 0;
}
