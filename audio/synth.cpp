/*
 * Computes the effects sample by sample and packs them as WAV files in memory. effect_recipes
 * pairs each name with a length, a gain and a waveform function; render calls that function at
 * each sample time, applies fade_window and the gain, and wav_image puts a 44-byte header in
 * front. Apart from bling, the waveforms shape their loudness with decay, rise or bell.
 */
#include "audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace wt::synth {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Exponential decay e^(-k t).
double decay(double k, double t) { return std::exp(-k * t); }

// Quarter-sine rise that reaches 1 at t = 1/k.
double rise(double k, double t) { return std::sin(std::min(1.0, k * t) * std::numbers::pi / 2.0); }

// Bell over the whole sound, sin(pi t / d) to a power.
double bell(double t, double d, double power) { return std::pow(std::max(0.0, std::sin(std::numbers::pi * t / d)), power); }

double hover(double t, double d) {
  // f runs from 340 to 244.8 Hz, but since the phase is f * t the heard pitch falls twice as fast,
  // to about 150 Hz at the end.
  const double f = 340.0 * (1.0 - 0.28 * t / d);
  return decay(90, t) * rise(240, t) * (std::sin(TWO_PI * f * t) + 0.18 * std::sin(2 * TWO_PI * f * t));
}

double click(double t, double) {
  const double f = 420.0 * decay(50, t) + 130.0;
  // 3 * pi * f * t is 1.5 times the base frequency, a fifth above it; jelly_1, jelly_2 and jelly_4
  // use the same partial.
  return decay(45, t) * rise(220, t) * (std::sin(TWO_PI * f * t) + 0.24 * std::sin(3 * std::numbers::pi * f * t));
}

double jelly_1(double t, double) {
  const double g = 480.0 * decay(55, t) + 120.0;
  const double transient = std::sin(TWO_PI * g * t) * decay(70, t);
  const double wobble = 42.0 * std::sin(82.0 * t) * decay(12, t);
  // At t = 0 this is 142 * 1.55 = 220 Hz; it then settles towards 142 while wobble swings it about
  // 13 times a second.
  const double f = (142.0 + wobble) * (1.0 + 0.55 * decay(22, t));
  // The weights add up to 1.63, above full scale; the recipe's level of 0.55 and the clamp in
  // render bring the result into range.
  const double body = std::sin(TWO_PI * f * t) + 0.28 * std::sin(3 * std::numbers::pi * f * t) + 0.35 * std::sin(TWO_PI * (f / 2) * t);
  return 0.35 * transient + 0.85 * decay(14, t) * rise(160, t) * body;
}

double jelly_2(double t, double) {
  const double wobble = 48.0 * std::sin(105.0 * t) * decay(14, t);
  const double f = (175.0 + wobble) * (1.0 + 0.65 * decay(26, t));
  const double body = std::sin(TWO_PI * f * t) + 0.26 * std::sin(3 * std::numbers::pi * f * t) + 0.3 * std::sin(TWO_PI * (f / 2) * t);
  return decay(15, t) * rise(180, t) * body;
}

double jelly_3(double t, double) {
  const double transient = std::sin(TWO_PI * 320.0 * t) * decay(80, t);
  const double wobble = 32.0 * std::sin(50.0 * t) * decay(10, t);
  const double f = (105.0 + wobble) * (1.0 + 0.5 * decay(20, t));
  const double sub_bass = 0.5 * std::sin(TWO_PI * 55.0 * t) * decay(10, t);
  const double body = std::sin(TWO_PI * f * t) + 0.3 * std::sin(TWO_PI * (2 * f) * t);
  return 0.3 * transient + 0.9 * decay(11.5, t) * rise(130, t) * body + sub_bass;
}

double jelly_4(double t, double) {
  const double f = 240.0 * decay(30, t) + 95.0 + 25.0 * std::sin(120.0 * t);
  return decay(22, t) * rise(200, t) * (std::sin(TWO_PI * f * t) + 0.2 * std::sin(3 * std::numbers::pi * f * t));
}

// The one effect with noise, so it differs slightly between program starts.
double drop(double t, double d) {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double f = 380.0 * decay(18, t) + 115.0;
  const double noise = (2.0 * uniform(random) - 1.0) * 0.06;
  // 0.94 and 0.06 add up to 1, so tone and noise together stay within [-1, 1].
  return bell(t, d, 1.3) * (0.94 * std::sin(TWO_PI * f * t) + noise);
}

double rotate(double t, double d) {
  const double f = 240.0 + 260.0 * std::sin(std::numbers::pi * t / d);
  return bell(t, d, 1.4) * std::sin(TWO_PI * f * t);
}

// Four chime notes 45 ms apart: a major third, a minor third and a fourth up.
double bling(double t, double) {
  struct Note {
    double start, frequency;
  };
  static constexpr std::array<Note, 4> notes{{{0.0, 1046.5}, {0.045, 1318.5}, {0.09, 1568.0}, {0.135, 2093.0}}};
  double sum = 0.0;
  for (const Note& note : notes) {
    if (t < note.start) continue;
    // Each note runs on its own clock, so its phase and decay begin at its start. At t = 0.1 three
    // notes sound, 100, 55 and 10 ms old.
    const double u = t - note.start;
    sum += 0.28 * std::exp(-9.5 * u) *
           (std::sin(TWO_PI * note.frequency * u) + 0.22 * std::sin(3 * std::numbers::pi * note.frequency * u));
  }
  return sum;
}

double boing(double t, double) {
  const double f = 280.0 * decay(4.2, t) + 40.0 * std::sin(36.0 * t);
  return decay(5, t) * std::sin(TWO_PI * f * t);
}

// Raised-cosine fade at both ends of a sound of n samples.
double fade_window(int i, int n) {
  // Gives 0 at i = 0 and 0.5 at i = 88. This test comes first, so in a sound shorter than both
  // fades the fade-in wins where they overlap.
  if (i < FADE_IN_SAMPLES) return 0.5 * (1.0 - std::cos(std::numbers::pi * i / FADE_IN_SAMPLES));
  if (i > n - FADE_OUT_SAMPLES) return 0.5 * (1.0 + std::cos(std::numbers::pi * (i - (n - FADE_OUT_SAMPLES)) / FADE_OUT_SAMPLES));
  return 1.0;
}

// Little-endian, as WAV requires: 300 in two bytes gives 2C 01. bytes must be at most 4, since
// value has 32 bits.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

}  // namespace

// The names become the keys SoundManager plays by, and play("jelly") builds "jelly_1" to "jelly_4"
// itself, so renaming one of those silences it.
const std::array<EffectRecipe, 10>& effect_recipes() {
  static const std::array<EffectRecipe, 10> recipes{{
      {"hover", 0.038, 0.14, hover},
      {"click", 0.055, 0.32, click},
      {"jelly_1", 0.18, 0.55, jelly_1},
      {"jelly_2", 0.16, 0.55, jelly_2},
      {"jelly_3", 0.22, 0.62, jelly_3},
      {"jelly_4", 0.13, 0.48, jelly_4},
      {"drop", 0.11, 0.36, drop},
      {"rotate", 0.07, 0.28, rotate},
      {"bling", 0.42, 0.48, bling},
      {"boing", 0.38, 0.5, boing},
  }};
  return recipes;
}

int sample_count(double duration) { return static_cast<int>(SAMPLE_RATE * duration); }

std::vector<std::int16_t> render(const Generator& generator, double duration, double level) {
  const int n = sample_count(duration);
  std::vector<std::int16_t> samples;
  samples.reserve(2 * static_cast<std::size_t>(std::max(0, n)));
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    double value = generator(t, duration) * fade_window(i, n) * level;
    // Must come before the clamp, which passes NaN on; converting NaN to an integer is undefined.
    if (std::isnan(value)) value = 0.0;
    const auto sample = static_cast<std::int16_t>(32767.0 * std::clamp(value, -0.95, 0.95));
    samples.push_back(sample);
    samples.push_back(sample);
  }
  return samples;
}

std::vector<std::uint8_t> wav_image(const std::vector<std::int16_t>& stereo_samples) {
  constexpr std::uint32_t channels = 2, bits = 16;
  constexpr std::uint32_t block_align = channels * bits / 8;
  const auto data_bytes = static_cast<std::uint32_t>(stereo_samples.size() * sizeof(std::int16_t));
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out the first 8 of the 44 header bytes. For click, 2425 frames * 4 bytes
  // = 9700, so the field is 9736 and the image 9744 bytes.
  put_le(out, 36 + data_bytes, 4);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_le(out, 16, 4);  // size of the format chunk
  put_le(out, 1, 2);   // PCM
  put_le(out, channels, 2);
  put_le(out, SAMPLE_RATE, 4);
  put_le(out, SAMPLE_RATE * block_align, 4);  // bytes per second
  put_le(out, block_align, 2);
  put_le(out, bits, 2);
  put_tag(out, "data");
  put_le(out, data_bytes, 4);
  for (const std::int16_t s : stereo_samples) put_le(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace wt::synth
