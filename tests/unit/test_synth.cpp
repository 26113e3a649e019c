/*
 * Checks the sound effects by rendering them to interleaved 16-bit stereo and looking at the
 * numbers, without playing anything. A recipe supplies a generator, a duration and a level;
 * render() turns these into samples, and wav_image() wraps samples as a WAV file that SDL reads
 * back. Several values are compared exactly, so a change in rounding or in an effect's length
 * makes a test fail.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "audio/synth.h"

namespace wt::synth {
namespace {

// The reference points into what effect_recipes() returns, so that table must outlive the call. An
// unknown name throws, which fails the calling test at once.
const EffectRecipe& recipe_named(std::string_view name) {
  for (const EffectRecipe& recipe : effect_recipes()) {
    if (recipe.name == name) return recipe;
  }
  throw std::runtime_error("no effect " + std::string(name));
}

TEST(Synth, EffectsComeInOrderWithTheirSampleCounts) {
  const std::vector<std::pair<std::string_view, int>> expected{
      {"hover", 1675}, {"click", 2425}, {"jelly_1", 7938}, {"jelly_2", 7056}, {"jelly_3", 9702},
      {"jelly_4", 5733}, {"drop", 4851}, {"rotate", 3087}, {"bling", 18522}, {"boing", 16758}};
  // Stops here on a length mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(effect_recipes().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const EffectRecipe& recipe = effect_recipes()[i];
    EXPECT_EQ(recipe.name, expected[i].first);
    EXPECT_EQ(sample_count(recipe.duration), expected[i].second) << recipe.name;
    // A frame holds a left and a right value, so hover's 1675 frames give 3350 entries.
    EXPECT_EQ(render(recipe.generator, recipe.duration, recipe.level).size(), 2u * expected[i].second) << recipe.name;
  }
}

TEST(Synth, EveryEffectStartsSilentStaysInBoundsAndHasIdenticalChannels) {
  for (const EffectRecipe& recipe : effect_recipes()) {
    const auto samples = render(recipe.generator, recipe.duration, recipe.level);
    EXPECT_EQ(samples[0], 0) << recipe.name;
    int peak = 0;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
      ASSERT_EQ(samples[i], samples[i + 1]) << recipe.name << " frame " << i / 2;
      // The left channel is enough for the peak, since the right one was just found equal.
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_LE(peak, PEAK_SAMPLE) << recipe.name;
    EXPECT_GT(peak, 1000) << recipe.name << " is audible";
  }
}

// A constant generator shows the fade windows, the level and the clamp.
TEST(Synth, RendererAppliesFadesLevelAndClamp) {
  const auto constant = [](double value) { return [value](double, double) { return value; }; };
  const double d = 0.1;
  const int n = sample_count(d);  // 4410
  const auto half = render(constant(1.0), d, 0.5);
  const auto frame = [&](int i) { return half[2 * static_cast<std::size_t>(i)]; };
  EXPECT_EQ(frame(0), 0);
  // Frame 88 is the middle of the fade-in: the raised cosine gives 0.5 * (1 - 0) = 0.5, so 32767 *
  // 0.5 * 0.5 = 8191.75, cut to 8191.
  EXPECT_EQ(frame(88), static_cast<std::int16_t>(32767.0 * 0.5 * 0.5 * (1.0 - std::cos(std::numbers::pi / 2))));
  EXPECT_EQ(frame(FADE_IN_SAMPLES), 16383);            // fade-in over
  EXPECT_EQ(frame(n - FADE_OUT_SAMPLES), 16383);       // fade-out starts after this sample
  EXPECT_LT(frame(n - FADE_OUT_SAMPLES + 10), 16383);
  EXPECT_LT(frame(n - 1), 10);

  const auto loud = render(constant(-10.0), d, 1.0);
  // Frame 1000 lies between the two fades, so only the clamp acts on the -10.
  EXPECT_EQ(loud[2 * 1000], -PEAK_SAMPLE);
}

TEST(Synth, BlingSoundsAtOnceAndEachNoteJoinsAtItsStart) {
  const EffectRecipe& bling = recipe_named("bling");
  const auto samples = render(bling.generator, bling.duration, bling.level);
  // The first chime note on its own, written out independently.
  const auto first_note = [](double t, double) {
    const double f = 1046.5;
    // The second partial sounds at 1.5 times f, since 3 * pi is used in place of 2 * pi.
    return 0.28 * std::exp(-9.5 * t) * (std::sin(2 * std::numbers::pi * f * t) + 0.22 * std::sin(3 * std::numbers::pi * f * t));
  };
  const auto alone = render(first_note, bling.duration, bling.level);
  // 0.045 * 44100 = 1984.5, so sample 1984 is still too early and 1985 is the first inside the
  // second note.
  const int second_note_start = 1985;  // first sample with t >= 0.045 s
  int early_peak = 0;
  for (int i = 0; i < second_note_start; ++i) {
    ASSERT_EQ(samples[2 * i], alone[2 * i]) << "sample " << i;
    early_peak = std::max(early_peak, std::abs(static_cast<int>(samples[2 * i])));
  }
  // Rules out that the two renderings matched merely because both were silent.
  EXPECT_GT(early_peak, 3000);
  EXPECT_NE(samples[2 * second_note_start], alone[2 * second_note_start]);
}

TEST(Synth, WavImageIsAStandardPcmFile) {
  const EffectRecipe& click = recipe_named("click");
  const auto samples = render(click.generator, click.duration, click.level);
  auto wav = wav_image(samples);
  // A 44-byte header, then two bytes a sample: click has 2425 frames, so 4850 samples and 9744
  // bytes in all.
  ASSERT_EQ(wav.size(), 44 + samples.size() * 2);

  SDL_AudioSpec format{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // SDL reads straight from wav's memory, so wav must stay alive during the call. The 1 makes SDL
  // close the stream itself.
  ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &format, &buffer, &length),
            nullptr)
      << SDL_GetError();
  EXPECT_EQ(format.freq, SAMPLE_RATE);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.format, AUDIO_S16LSB);
  // The length has to be right before memcmp reads that many bytes from both buffers.
  ASSERT_EQ(length, samples.size() * 2);
  EXPECT_EQ(std::memcmp(buffer, wav.data() + 44, length), 0);
  SDL_FreeWAV(buffer);
}

}  // namespace
}  // namespace wt::synth
