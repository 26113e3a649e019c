// The game's mix as heard: SDL's disk audio driver writes everything the mixer
// plays to a file (signed 16-bit little-endian stereo at 44.1 kHz, in real time),
// and the effects played must be found in it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/sound_manager.h"
#include "audio/synth.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace wt {
namespace {

// Two channels of two bytes each, so frame k starts at byte 4k, which is sample index 2k with the
// left channel first.
constexpr std::uintmax_t BYTES_PER_FRAME = 4;

// A file that can't be sized yet counts as 0 frames, so polling simply goes on. A frame still
// being written is rounded away: 4099 bytes give 1024.
std::uintmax_t captured_frames(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size / BYTES_PER_FRAME;
}

// Waits until the driver has written `frames` frames, at most five seconds.
bool wait_for_frames(const std::string& path, std::uintmax_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (captured_frames(path) < frames) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Going through unsigned char stops a byte of 0x80 or more from being sign-extended into the
    // other half: bytes 34 F2 become 0xF234, which is -3532.
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// Best normalised correlation of the effect's left channel with the captured
// left channel, for start frames from `from` to `to`.
double best_match(const std::vector<std::int16_t>& captured, std::string_view effect, std::size_t from, std::size_t to) {
  // An unknown effect name leaves this empty, and the result is then 0.0.
  std::vector<std::int16_t> reference;
  for (const synth::EffectRecipe& recipe : synth::effect_recipes()) {
    if (recipe.name == effect) reference = synth::render(recipe.generator, recipe.duration, recipe.level);
  }
  const std::size_t n = reference.size() / 2;
  double best = 0.0;
  // Only starts where the whole effect still fits into the capture are tried.
  for (std::size_t start = from; start <= to && 2 * (start + n) <= captured.size(); ++start) {
    double dot = 0.0, energy_a = 0.0, energy_b = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double a = captured[2 * (start + i)], b = reference[2 * i];
      dot += a * b;
      energy_a += a * a;
      energy_b += b * b;
    }
    // Dividing by both energies cancels the volume: a copy at half amplitude still scores 1.0.
    // Silent windows are skipped, as they would divide by zero.
    if (energy_a > 0.0) best = std::max(best, dot / std::sqrt(energy_a * energy_b));
  }
  return best;
}

// Returns the frame count of the capture if only silence follows.
std::size_t first_sound_after(const std::vector<std::int16_t>& captured, std::size_t frame) {
  while (2 * frame < captured.size() && captured[2 * frame] == 0) ++frame;
  return frame;
}

// A sound manager of its own on the disk driver: "drop" (panned by drop_pan),
// 0.3 s later "bling" (centred), and the whole chime captured.
class SoundCapture : public ::testing::Test {
 protected:
  void play_drop_then_bling(double drop_pan) {
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0 || SDL_WasInit(SDL_INIT_AUDIO) != 0) {
      GTEST_SKIP() << "audio already open in this process; run this test on its own (ctest does)";
    }
    const test::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const test::ScopedEnv file("SDL_DISKAUDIOFILE", capture);
    SoundManager mgr({dir.file("sound.json"), dir.file("alt.json"), dir.file("music")});
    ASSERT_TRUE(mgr.enabled);
    ASSERT_TRUE(wait_for_frames(capture, 2048));
    drop_at = captured_frames(capture);
    ASSERT_EQ(mgr.play("drop", drop_pan), "drop");
    ASSERT_TRUE(wait_for_frames(capture, drop_at + 13'000));  // 0.3 s later
    bling_at = captured_frames(capture);
    ASSERT_EQ(mgr.play("bling"), "bling");
    ASSERT_TRUE(wait_for_frames(capture, bling_at + 22'000));  // the whole chime
    mgr.shutdown();
  }

  test::TempDir dir;
  const std::string capture = dir.file("mix.raw");
  std::uintmax_t drop_at = 0, bling_at = 0;  // frames captured when each was played
};

TEST_F(SoundCapture, DropAndBlingReachTheMix) {
  play_drop_then_bling(0.0);
  if (IsSkipped() || HasFatalFailure()) return;

  const auto captured = read_samples(capture);
  for (std::size_t i = 0; i + 1 < captured.size(); i += 2) ASSERT_EQ(captured[i], captured[i + 1]) << "frame " << i / 2;
  const std::size_t drop_onset = first_sound_after(captured, 0);
  const std::size_t bling_onset = first_sound_after(captured, drop_onset + synth::sample_count(0.11));
  EXPECT_GE(drop_onset, drop_at - 1024);
  EXPECT_GE(bling_onset, bling_at - 1024);
  const std::size_t slack = 600;  // the fade-in hides the exact first frame
  EXPECT_GT(best_match(captured, "drop", drop_onset - std::min(drop_onset, slack), drop_onset), 0.95);
  EXPECT_GT(best_match(captured, "bling", bling_onset - std::min(bling_onset, slack), bling_onset), 0.99);
  EXPECT_LT(best_match(captured, "rotate", bling_onset - std::min(bling_onset, slack), bling_onset), 0.5);
}

// A battle of two on one machine plays each tower's sounds on its side: panned
// left, the right channel is quieter; the next sound on the channel is centred
// again (a channel keeps its panning until it is set anew).
TEST_F(SoundCapture, PannedSoundsPlayOnTheirSideAndTheNextIsCentredAgain) {
  play_drop_then_bling(-0.6);
  if (IsSkipped() || HasFatalFailure()) return;

  const auto captured = read_samples(capture);
  double left = 0.0, right = 0.0;
  for (std::size_t f = drop_at - std::min<std::uintmax_t>(drop_at, 1024); f < bling_at - 1024; ++f) {
    left += std::abs(captured[2 * f]);
    right += std::abs(captured[2 * f + 1]);
  }
  EXPECT_GT(left, 0.0);
  EXPECT_LT(right, 0.6 * left);
  for (std::size_t f = bling_at; 2 * f + 1 < captured.size(); ++f) {
    ASSERT_EQ(captured[2 * f], captured[2 * f + 1]) << "frame " << f;
  }
}

}  // namespace
}  // namespace wt
