// Headless battles of computer players: two pilots, each with its own physics
// world and battle rules, exchanging state updates and end messages the way the
// match server would relay them, on the game's fixed frame step. No window, no
// network; the game's clock is set frame by frame, so a run takes only as long as
// the physics and the thinking.
//
// Besides the computer's strengths a side can be played by a model of a new
// player, the yardstick the strengths are tuned against.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/battle_mode.h"
#include "core/battle_rules.h"
#include "core/computer_player.h"

namespace wt {

// A new player who plays sensibly: aims at the plate's centre with a wide error,
// lays most pieces flat as they come and turns some another way at random, looks nothing
// ahead, drops every 2 to 3 s, and stops dropping while a race's target is held.
struct BeginnerModel {
  double aim_error = 18.0;    // world px, standard deviation around the centre
  double turn_chance = 0.15;  // chance to turn a piece from flat to one of its other rotations
  double min_seconds = 2.0;   // s a piece is held, drawn evenly from this range
  double max_seconds = 3.0;
};

class BeginnerPilot {
 public:
  BeginnerPilot(const BeginnerModel& model, std::uint64_t seed);

  // Between rules.begin_frame and rules.end_frame, like ComputerPilot.
  void play_frame(BattleRules& rules, TowerPhysicsEngine& engine);

 private:
  BeginnerModel model_;
  std::mt19937_64 random_;
  std::optional<std::size_t> piece_seen_;
  double wait_ = 0.0;  // s to hold the current piece
};

// Who plays a side of a headless match.
using MatchPlayer = std::variant<ComputerStrength, BeginnerModel>;

// "Leicht", "Mittel", "Schwer" or "Beginner".
std::string match_player_name(const MatchPlayer& player);

struct ComputerMatchSettings {
  MatchPlayer player = ComputerStrength::Hard;
  std::optional<MatchPlayer> opponent;  // none: the player plays alone
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = DEFAULT_DROP_SECONDS;    // s
  std::uint64_t seed = 1;                        // pieces and both players' aim
  double max_seconds = 600.0;                    // game time before it counts as undecided
};

// The first pieces of a game, by which a survival tower shows how it is built.
inline constexpr int EARLY_PIECES = 20;

struct ComputerSide {
  bool won = false;
  int pieces = 0;           // pieces dropped
  int pieces_lost = 0;      // pieces that fell off the platform
  double max_height = 0.0;  // blocks
  std::optional<double> target_seconds;  // game time when the race target was first reached
  int early_lost = 0;                    // pieces lost before the piece after the first EARLY_PIECES came
  std::optional<double> early_height;    // blocks, the tower of the first EARLY_PIECES just before the next drop
  std::optional<double> early_width;     // blocks, that tower's width, its rows' mean (see tower_width)
  std::vector<double> think_times_ms;
};

struct ComputerMatchResult {
  bool decided = false;  // someone won (alone: the race target held, or 3 lives lost)
  double seconds = 0.0;  // game time at the end
  ComputerSide first;
  std::optional<ComputerSide> second;
};

ComputerMatchResult play_computer_match(const ComputerMatchSettings& settings);

// Plays `games` games, game k on seed settings.seed + k, on up to `jobs` threads.
// The results come in the order of the games and are the same for any number of
// threads: each game has its own worlds, rules and draws (only the measured
// thinking times depend on how busy the machine is).
std::vector<ComputerMatchResult> play_computer_matches(const ComputerMatchSettings& settings, int games, int jobs);

// How wide a tower stands, in blocks: the cubes taken in rows of one block from
// the plate up, and the mean over the rows that hold any of the distance from
// the outer side of the row's leftmost cube to that of its rightmost.
double tower_width(const TowerPhysicsEngine& engine);

}  // namespace wt
