// The game rules' share of a frame on a settled 40-piece tower: a solo frame and
// a battle frame that builds its state update (the battle does that every third
// frame; here every frame, the worst case). The physics step is left out (see
// bench_physics); the rules measure the tower through the same engine.
#include <benchmark/benchmark.h>

#include "core/battle_rules.h"
#include "core/solo_rules.h"
#include "support/scenes.h"

namespace {

void BM_SoloRulesFrame(benchmark::State& state) {
  wt::TowerPhysicsEngine engine;
  engine.on_jelly_impact = [](double, bool) {};
  wt::test::build_settled_tower(engine, static_cast<int>(state.range(0)));
  wt::EngineTower tower(engine);
  wt::SoloRules rules(5.0, wt::uniform_piece_generator(1));
  for (auto _ : state) {
    rules.begin_frame(tower, {});
    rules.control.piece_timer = wt::MAX_DROP_TIME;  // keep the tower as built
    wt::SoloFrame f = rules.end_frame();
    benchmark::DoNotOptimize(f);
  }
}

void BM_BattleRulesFrameWithStateUpdate(benchmark::State& state) {
  wt::TowerPhysicsEngine engine;
  engine.on_jelly_impact = [](double, bool) {};
  wt::test::build_settled_tower(engine, static_cast<int>(state.range(0)));
  wt::EngineTower tower(engine);
  wt::BattleSettings settings;
  settings.player_name = "Anna";
  settings.opponent_name = "Bert";
  settings.target_height = 100.0;
  wt::BattleRules rules(settings, wt::uniform_piece_generator(1));
  const std::optional<wt::StateUpdate> opponent = wt::StateUpdate{};
  for (auto _ : state) {
    rules.sync_timer = 2;  // this frame sends
    rules.begin_frame(tower, {}, opponent, {});
    rules.control.piece_timer = wt::MAX_DROP_TIME;
    wt::BattleFrame f = rules.end_frame(tower);
    benchmark::DoNotOptimize(f);
  }
}

}  // namespace

BENCHMARK(BM_SoloRulesFrame)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleRulesFrameWithStateUpdate)->Arg(40)->Unit(benchmark::kMicrosecond);
