// One physics frame as the game loops do it, next to the bare solver step on the
// same tower, at a normal (20 pieces) and a very tall (60 pieces) tower. The
// second argument keeps the tower awake (1): a settled tower sleeps, so those
// runs show what a tower costs while it is still moving.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <cmath>

#include "core/physics_engine.h"
#include "support/scenes.h"

namespace {

void build_tower(wt::TowerPhysicsEngine& engine, const benchmark::State& state) {
  engine.on_jelly_impact = [](double, bool) {};
  if (state.range(1) != 0) cpSpaceSetSleepTimeThreshold(engine.space(), INFINITY);
  wt::test::build_settled_tower(engine, static_cast<int>(state.range(0)));
}

void BM_FullFrame(benchmark::State& state) {
  wt::TowerPhysicsEngine engine;
  build_tower(engine, state);
  for (auto _ : state) {
    engine.step(1.0 / 60.0);
    auto impacts = engine.get_and_clear_recent_impacts();
    const double top = engine.get_top_y();
    const double height = engine.get_height_in_blocks();
    const double wobble = engine.get_wobble_factor();
    auto fallen = engine.check_fallen_blocks();
    benchmark::DoNotOptimize(impacts);
    benchmark::DoNotOptimize(top + height + wobble);
    benchmark::DoNotOptimize(fallen);
  }
  state.counters["standing"] = static_cast<double>(engine.placed_blocks().size());
}

void BM_BareStep(benchmark::State& state) {
  wt::TowerPhysicsEngine engine;
  build_tower(engine, state);
  for (auto _ : state) cpSpaceStep(engine.space(), 1.0 / 60.0);
  state.counters["standing"] = static_cast<double>(engine.placed_blocks().size());
}

// A fixed number of frames from a freshly built (deterministic) tower, so both
// benchmarks step exactly the same sequence of world states.
void towers(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{20, 60}, {0, 1}})
      ->ArgNames({"pieces", "awake"})
      ->Iterations(1200)
      ->Repetitions(5)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_FullFrame)->Apply(towers);
BENCHMARK(BM_BareStep)->Apply(towers);
