#include "server/solo_plausibility.h"

#include <cmath>
#include <cstdio>

#include "core/piece_control.h"
#include "core/solo_rules.h"
#include "data/scores.h"

namespace wt {
namespace {

// Rounding of the numbers as the game sends them (a height in blocks, seconds).
constexpr double SLACK = 1e-6;
// Longer than the longest sign-in the server hands out (a token's time bounds a game's).
constexpr double MAX_RUN_SECONDS = 30.0 * 24 * 3600;
// The tallest a piece of four cubes stands, in blocks: an I on its diagonal.
const double TALLEST_PIECE_BLOCKS = std::sqrt(4.0 * 4.0 + 1.0);

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

std::string implausible_run(const SoloSubmission& run) {
  if (run.mode != SOLO_MODE) return "Modus '" + run.mode + "' ist kein Solo-Spiel";
  if (!std::isfinite(run.height_blocks) || !std::isfinite(run.seconds) || run.height_blocks < 0.0) {
    return "Höhe oder Zeit ist keine Zahl";
  }
  if (run.seconds <= 0.0 || run.seconds > MAX_RUN_SECONDS) return "Spielzeit " + number(run.seconds) + " s";
  const int pieces = run.blocks_placed;
  if (pieces < MAX_LIVES) {
    return std::to_string(pieces) + " Teile, ein Spiel endet erst nach " + std::to_string(MAX_LIVES);
  }
  const double fastest = (pieces - 1) * DROP_COOLDOWN_FRAMES * FRAME_DT;
  if (run.seconds + SLACK < fastest) {
    return std::to_string(pieces) + " Teile in " + number(run.seconds) + " s (mindestens " + number(fastest) + " s)";
  }
  if (run.height_blocks > 0.0 && run.seconds + SLACK < SOLO_HOLD_TIME) {
    return "Höhe " + number(run.height_blocks) + " ohne eine ganze Haltezeit";
  }
  if (run.height_blocks > TALLEST_PIECE_BLOCKS * pieces + SLACK) {
    return "Höhe " + number(run.height_blocks) + " mit " + std::to_string(pieces) + " Teilen";
  }
  const double least = double(AUTO_DROP_POINTS) * pieces;
  const double most = double(MANUAL_DROP_POINTS) * pieces + std::floor(POINTS_PER_BLOCK * run.height_blocks + SLACK);
  if (run.score < least || run.score > most) {
    return "Punkte " + std::to_string(run.score) + " außerhalb " + number(least) + " bis " + number(most);
  }
  return {};
}

std::string run_fingerprint(const SoloSubmission& run) {
  char text[128];
  std::snprintf(text, sizeof text, "%d|%.4f|%d|%.3f", run.score, run.height_blocks, run.blocks_placed, run.seconds);
  return run.mode.substr(0, 32) + "|" + text;
}

}  // namespace wt
