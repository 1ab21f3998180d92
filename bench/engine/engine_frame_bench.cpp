// Cost of one engine frame for a scene of 10,000 objects whose components do almost
// nothing in Update: what the frame loop itself costs before any game code runs.
// Printed as milliseconds per frame and as a share of the 16.7 ms frame at 60 fps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/engine/engine.h"

namespace trelvona {
namespace {

constexpr float kFrame = 1.f / 60;
constexpr int kObjects = 10000;

class Spinner : public Component {
  TRELVONA_COMPONENT(Spinner)
 public:
  void Update() override { ++frames; }
  long long frames = 0;
};

// Ten thousand objects as 100 roots of 99 children each, like props under their blocks.
void Build(Engine& engine) {
  for (int root = 0; root < kObjects / 100; ++root) {
    auto* r = engine.CreateObject("Block" + std::to_string(root));
    r->AddComponent<Spinner>();
    for (int child = 1; child < 100; ++child)
      engine.CreateObject("Prop" + std::to_string(child), r)->AddComponent<Spinner>();
  }
}

void BM_Frame10000TrivialUpdates(benchmark::State& state) {
  Engine engine;
  Build(engine);
  for (int i = 0; i < 10; ++i) engine.Tick(kFrame);  // every Start done
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) engine.Tick(kFrame);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = ms;
  state.counters["share_of_16.7ms"] = ms / (kFrame * 1000);
  char label[96];
  std::snprintf(label, sizeof label, "%.3f ms per frame = %.2f %% of the 16.7 ms frame", ms,
                100 * ms / (kFrame * 1000));
  state.SetLabel(label);
}
BENCHMARK(BM_Frame10000TrivialUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trelvona

BENCHMARK_MAIN();
