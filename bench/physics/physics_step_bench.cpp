// Cost of one fixed physics step of a busy online room: 12 player cars driving and 40
// traffic-sized bodies, on a ground slab with a few hundred static boxes. Printed as
// milliseconds and as a share of the 20 ms fixed step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/vehicle/vehicle_model.h"

namespace trelvona {
namespace {

constexpr float kFixedStep = 0.02f;

struct Room {
  PhysicsWorld world;
  std::vector<std::unique_ptr<VehicleModel>> cars;
  std::vector<BodyId> traffic;
  int tick = 0;

  Room(int playerCars, int trafficBodies) {
    PhysicsWorld::BodyDesc ground;
    ground.size = {2000, 2, 2000};
    ground.position = {0, -1, 0};
    world.AddBody(ground);
    for (int i = 0; i < 400; ++i) {  // kerbs, walls, props of a city block
      PhysicsWorld::BodyDesc b;
      b.size = {2, 3, 2};
      b.position = {-200.f + static_cast<float>(i % 20) * 20.f, 1.5f, -200.f + static_cast<float>(i / 20) * 20.f + 10};
      world.AddBody(b);
    }
    for (int i = 0; i < playerCars; ++i)
      cars.push_back(std::make_unique<VehicleModel>(world, CarDescription{}, Vector3{-110.f + static_cast<float>(i) * 20.f, 0.05f, -195},
                                                    Quaternion{}));
    for (int i = 0; i < trafficBodies; ++i) {
      PhysicsWorld::BodyDesc b;
      b.size = {1.8f, 1.4f, 4.2f};
      b.motion = PhysicsWorld::Motion::Kinematic;
      b.position = {-195.f + static_cast<float>(i % 10) * 40.f, 0.7f, -150.f + static_cast<float>(i / 10) * 40.f};
      traffic.push_back(world.AddBody(b));
    }
  }

  void Step() {
    ++tick;
    for (size_t i = 0; i < cars.size(); ++i)
      cars[i]->SetInputs({.gas = 0.8f, .steer = 0.4f * std::sin(static_cast<float>(tick) * 0.01f + static_cast<float>(i))});
    for (size_t i = 0; i < traffic.size(); ++i) {
      Vector3 p = world.Position(traffic[i]);
      p.z += 10 * kFixedStep;  // 36 km/h down its lane
      if (p.z > 200) p.z = -200;
      world.SetPose(traffic[i], p, {});
    }
    world.Step(kFixedStep);
  }
};

// Labels the run with the step cost in ms and as a share of the fixed step.
void Report(benchmark::State& state, std::chrono::steady_clock::duration spent) {
  double ms = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
  char label[96];
  std::snprintf(label, sizeof label, "%.3f ms per step = %.2f %% of the %.0f ms fixed step", ms,
                100 * ms / (kFixedStep * 1000), kFixedStep * 1000);
  state.SetLabel(label);
}

void RunRoom(benchmark::State& state, int playerCars) {
  Room room(playerCars, 40);
  for (int i = 0; i < 100; ++i) room.Step();  // cars settled and rolling
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) room.Step();
  Report(state, std::chrono::steady_clock::now() - start);
}

void BM_RoomStep12Cars40Traffic(benchmark::State& state) { RunRoom(state, 12); }
BENCHMARK(BM_RoomStep12Cars40Traffic)->Unit(benchmark::kMicrosecond);

// The same room without the cars: what the 12 vehicles add on top of plain bodies.
void BM_RoomStepTrafficOnly(benchmark::State& state) { RunRoom(state, 0); }
BENCHMARK(BM_RoomStepTrafficOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trelvona

BENCHMARK_MAIN();
