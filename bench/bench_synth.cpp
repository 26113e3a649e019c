// Synthesizing every effect, as the game does once before its window opens.
#include <benchmark/benchmark.h>

#include "audio/synth.h"

namespace {

void BM_SynthesizeAllEffects(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const wt::synth::EffectRecipe& recipe : wt::synth::effect_recipes()) {
      const auto wav = wt::synth::wav_image(wt::synth::render(recipe.generator, recipe.duration, recipe.level));
      bytes += wav.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_SynthesizeAllEffects)->Unit(benchmark::kMillisecond);

}  // namespace
