// The quick match search ("Schnelles Spiel"): the game asks the game server for
// an opponent who wants the same mode, shows "Suche Gegner…" with the time
// waited, and enters the waiting room once the server has paired it. The one
// who waited longer holds the room's first seat and its settings, as a host
// does. "Abbrechen", Escape or the window's close leave the queue.
#pragma once

#include <optional>
#include <string>

#include "core/battle_mode.h"
#include "ui/match_start.h"
#include "ui/menu_host.h"

namespace wt {

struct QuickMatchResult {
  std::optional<MatchStart> start;  // the waiting room started a battle
  std::string error;                // why the search ended by itself, for the lobby's status line
};

// Needs a configured game server (core/config.h).
QuickMatchResult _run_quick_match(MenuHost& menu, BattleMode mode);

}  // namespace wt
