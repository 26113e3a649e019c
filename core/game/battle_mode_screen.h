// The battle screen: one side of a one-against-one battle, with the own tower on
// the left and the opponent's, drawn from its snapshots, on the right. The rules
// are BattleRules (core/game/battle_rules.h); this is the wiring of input,
// physics, network, database, sounds, effects and drawing.
//
// Whatever the opponent sends (or stops sending), a battle never crashes, hangs
// or stops drawing: snapshots are checked by the client, the inbox is read once
// per frame and nothing here waits on the network except a send's time-out.
#pragma once

#include "core/game/battle_rules.h"
#include "render/canvas.h"

namespace wt {

class NetworkClient;

// How the player left: "Zurück zur Lobby" (after telling the server), or the
// main menu (after closing the connection).
enum class BattleExit { Lobby, Menu };

// Runs until the player leaves. `settings.shared_database` says whether the
// match goes to the shared MySQL database (then only the host records it).
BattleExit run_multiplayer_battle(Canvas& screen, NetworkClient& client, const BattleSettings& settings);

}  // namespace wt
