// The lobby menu where a battle begins. "Raum erstellen" starts a match server
// inside this game with the chosen settings and a fresh six-digit room code,
// connects to it and enters the waiting room as host; "Raum beitreten" resolves
// a room code or address (registry, LAN discovery, direct address), connects and
// enters the waiting room as guest.
#pragma once

#include <optional>

#include "net/room_registry.h"
#include "ui/match_start.h"
#include "ui/menu_host.h"

namespace wt {

// The match start record when a waiting room started a match; nothing when the
// player backed out (then no server of this game is left running).
std::optional<MatchStart> _run_multiplayer_lobby_menu(MenuHost& menu);

}  // namespace wt
