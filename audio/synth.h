// The game's sound effects, synthesized rather than shipped as files. Each effect
// is a waveform of time, rendered to stereo 16-bit PCM at 44 100 Hz with a short
// raised-cosine fade-in (176 samples, 4 ms) and fade-out (352 samples, 8 ms),
// scaled by its level and clamped to +-0.95 of full scale. Both channels carry
// the same samples. Oscillators use the momentary frequency times t (no phase
// integration), which gives the soft, slightly bent "jelly" character.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace wt::synth {

inline constexpr int SAMPLE_RATE = 44100;           // samples per second
inline constexpr int FADE_IN_SAMPLES = 176;         // int(44100 * 0.004)
inline constexpr int FADE_OUT_SAMPLES = 352;        // int(44100 * 0.008)
inline constexpr std::int16_t PEAK_SAMPLE = 31128;  // int(32767 * 0.95)

// Value of a waveform at t seconds into a sound lasting d seconds, nominally in [-1, 1].
using Generator = std::function<double(double t, double d)>;

struct EffectRecipe {
  std::string_view name;
  double duration;  // seconds
  double level;     // gain applied before clamping
  Generator generator;
};

// The ten effects in the order they are made: hover, click, jelly_1..jelly_4,
// drop, rotate, bling, boing.
const std::array<EffectRecipe, 10>& effect_recipes();

// Number of sample frames of a sound lasting `duration` seconds.
int sample_count(double duration);

// Interleaved stereo samples (left, right, left, ...), 2 * sample_count(duration) values.
std::vector<std::int16_t> render(const Generator& generator, double duration, double level);

// A complete RIFF/WAVE file image (PCM, 2 channels, 16 bit, 44 100 Hz) of the samples.
std::vector<std::uint8_t> wav_image(const std::vector<std::int16_t>& stereo_samples);

}  // namespace wt::synth
