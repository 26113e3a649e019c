// The computer opponent's mind: where to drop the next piece, and when.
//
// Thinking: for each candidate (ghost offset, rotation) it rebuilds its tower in
// a scratch physics world from the pieces' current positions and velocities,
// drops the piece there, lets the world run for the strength's look-ahead and
// scores the outcome: height gained, pieces lost, how much the tower still moves,
// how level its top is and how far its weight sits off the plate's centre.
// Playing: a ComputerPilot steers one side's BattleRules through the same calls
// a player's input makes (aim, rotate, drop), after the rules' own cooldown and
// within the drop time; it never moves, adds or removes a piece itself.
//
// Strengths differ in candidates (offsets and rotations), look-ahead, aim
// (a Gaussian error on the chosen offset) and patience (the chance to drop
// without waiting for the tower to calm down). The random draws come from a
// seeded engine, so a battle with a fixed seed and pieces plays the same.
#pragma once

#include <cstdint>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/battle_mode.h"
#include "core/battle_rules.h"
#include "core/physics_engine.h"

namespace wt {

enum class ComputerStrength { Easy, Medium, Hard };

inline constexpr ComputerStrength COMPUTER_STRENGTHS[] = {ComputerStrength::Easy, ComputerStrength::Medium,
                                                          ComputerStrength::Hard};

// "Leicht", "Mittel", "Schwer".
std::string_view strength_name(ComputerStrength strength);
// The German name back, case-insensitive for ASCII; nullopt for anything else.
std::optional<ComputerStrength> parse_strength(std::string_view name);
// The name shown in the HUD: "Computer (Leicht)".
std::string computer_player_name(ComputerStrength strength);

struct StrengthProfile {
  int offsets = 9;              // candidate ghost offsets, spread evenly
  double offset_range = 110.0;  // world px either side of the plate's centre
  bool lying_only = false;      // only the rotations that lay a piece on its long side
  double look_ahead = 1.0;      // s of physics after each candidate drop
  double aim_error = 0.0;       // world px, standard deviation of the aim
  double impatience = 0.0;      // chance to drop without waiting for calm, per piece
  double piece_seconds = 1.5;   // s a piece is held at least, as a player takes to look and aim
  // What a block of height gained by a drop is worth against its risks (a lost
  // piece costs 10): a greedy racer stands pieces up, a beginner lays them flat,
  // and below 0 a survivor fills the low places and builds wide.
  double height_weight = 4.0;
  // s of physics a second, longer look at the best candidates gets (0: none): a
  // tower that a drop leaves just out of balance may take several seconds to
  // tip, longer than is worth watching for every candidate.
  double verify_look_ahead = 0.0;
  // When no candidate scores above this (half a lost piece is -5), the search
  // widens to every rotation and the offsets halfway between: on a tall tower a
  // piece stood up may fit where none lies safely.
  double widen_below = -std::numeric_limits<double>::infinity();
};

// Each strength plays each mode its own way.
StrengthProfile strength_profile(ComputerStrength strength, BattleMode mode);

struct DropChoice {
  double x_offset = 0.0;  // world px from the plate's centre
  int rotation = 0;       // 0..3
  double score = 0.0;     // higher is better; only comparable within one choice
};

// The outcome of one candidate drop, measured in the scratch world.
struct DropOutcome {
  double height_gain = 0.0;  // blocks, after minus before
  int pieces_lost = 0;       // pieces below the fall line, or off the plate's edge, at the end
  double motion = 0.0;       // world px per s, the wobble of the newest pieces
  double bumpiness = 0.0;    // blocks, summed steps between neighbouring columns of the top
  double lean = 0.0;         // blocks, the centre of mass's distance from the plate's centre
  double tilt = 0.0;         // radians, the new piece's distance from a flat resting angle
};

// What is at stake: in a race a lost piece is a wasted one; in survival it is a
// life. With fewer lives left each lost piece weighs more, and a drop that would
// lose the last life scores below every drop that would not.
struct Stakes {
  bool survival = false;
  int lives_left = MAX_LIVES;  // survival only
};

double score_outcome(const DropOutcome& outcome, const Stakes& stakes, double height_weight);

// Drops `letter` at (x_offset, rotation) onto a copy of `tower` and runs it for
// `look_ahead` seconds. Pieces already off the plate before the drop are not
// counted as lost by it.
DropOutcome try_drop(const std::vector<PieceState>& tower, char letter, double x_offset, int rotation,
                     double look_ahead);

// The best candidate for `letter` on `tower`; deterministic (no aim error).
DropChoice choose_drop(const std::vector<PieceState>& tower, char letter, const StrengthProfile& profile,
                       const Stakes& stakes = {});

// Turns the rules' ghost to `rotation` (0..3) the short way round.
void turn_to(BattleRules& rules, int rotation);

// Wobble of the tower (world px per s) below which a patient player drops, once
// the newest piece has landed.
inline constexpr double CALM_WOBBLE = 12.0;
// Drop at the latest this long before the automatic drop, s.
inline constexpr double DROP_MARGIN = 0.5;

// Steers one side of a battle, frame by frame.
class ComputerPilot {
 public:
  // threaded: think on a worker thread (the game); false: think at once when a
  // piece comes (the headless tool and tests).
  ComputerPilot(ComputerStrength strength, std::uint64_t seed, bool threaded);
  ~ComputerPilot();
  ComputerPilot(const ComputerPilot&) = delete;
  ComputerPilot& operator=(const ComputerPilot&) = delete;

  // Between rules.begin_frame and rules.end_frame; `engine` is the world behind
  // the rules' tower.
  void play_frame(BattleRules& rules, TowerPhysicsEngine& engine);

  ComputerStrength strength() const { return strength_; }
  // Thinking time of every decided piece so far, ms of wall time.
  const std::vector<double>& think_times_ms() const { return think_times_ms_; }

 private:
  void start_thinking(const BattleRules& rules, const TowerPhysicsEngine& engine);
  void take_decision(BattleRules& rules, const DropChoice& choice);
  bool wants_to_drop(const BattleRules& rules, const TowerPhysicsEngine& engine) const;
  static bool calm(const TowerPhysicsEngine& engine);

  ComputerStrength strength_;
  StrengthProfile profile_;
  std::mt19937_64 random_;
  bool threaded_;
  std::optional<std::size_t> piece_seen_;  // piece_idx the current plan is for
  // The plan being worked out, with its thinking time in ms.
  std::future<std::pair<DropChoice, double>> thinking_;
  // Thoughts about pieces already gone, let finish on their own so no frame waits.
  std::vector<std::future<std::pair<DropChoice, double>>> abandoned_;
  bool decided_ = false;
  bool hasty_ = false;  // this piece goes without waiting for calm
  std::vector<double> think_times_ms_;
};

}  // namespace wt
