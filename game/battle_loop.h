// The application's "MULTI_GAME" path: a battle, back into the waiting room
// while the connection stands, the next battle, and so on; afterwards the hosted
// match server (if any) is stopped.
#pragma once

#include "core/battle_rules.h"
#include "core/couch_match.h"
#include "render/canvas.h"
#include "ui/match_start.h"
#include "ui/menu_host.h"

namespace wt {

// The battle's settings from a match start record; shared_database: the game's
// database is the shared MySQL one (then only the host records a match).
BattleSettings battle_settings(const MatchStart& start, bool shared_database);

// The settings of a battle of two on this machine from its match start record.
CouchSettings couch_settings(const MatchStart& start);

// Runs battles from `start` until a battle ends for the main menu, the
// connection is gone or the player leaves the waiting room; then cleanup_server.
// Leaving the waiting room of a room against the computer opens the lobby again
// (on its computer tab); a match started there goes on in this loop. A battle of
// two on this machine has no waiting room: "Zurück zur Lobby" opens the lobby on
// its tab, with the same settings, for the rematch.
void run_battle_loop(Canvas& screen, MenuHost& menu, MatchStart start);

}  // namespace wt
