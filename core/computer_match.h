// Headless battles of computer players: two pilots, each with its own physics
// world and battle rules, exchanging state updates and end messages the way the
// match server would relay them, on the game's fixed frame step. No window, no
// network; the game's clock is set frame by frame, so a run takes only as long as
// the physics and the thinking.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/battle_mode.h"
#include "core/computer_player.h"

namespace wt {

struct ComputerMatchSettings {
  ComputerStrength strength = ComputerStrength::Hard;
  std::optional<ComputerStrength> opponent;  // none: the computer plays alone
  BattleMode mode = BattleMode::Race;
  double target_height = DEFAULT_TARGET_HEIGHT;  // blocks
  double drop_seconds = DEFAULT_DROP_SECONDS;    // s
  std::uint64_t seed = 1;                        // pieces and both pilots' aim
  double max_seconds = 600.0;                    // game time before it counts as undecided
};

struct ComputerSide {
  bool won = false;
  int pieces = 0;           // pieces dropped
  int pieces_lost = 0;      // pieces that fell off the platform
  double max_height = 0.0;  // blocks
  std::vector<double> think_times_ms;
};

struct ComputerMatchResult {
  bool decided = false;  // someone won (alone: the race target held, or 3 lives lost)
  double seconds = 0.0;  // game time at the end
  ComputerSide first;
  std::optional<ComputerSide> second;
};

ComputerMatchResult play_computer_match(const ComputerMatchSettings& settings);

}  // namespace wt
