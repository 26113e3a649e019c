// A battle's messages between the rules and the wire: its own state update as a
// snapshot to send, the opponent's checked snapshot as the rules read it, and
// the battle's end messages picked out of a client's inbox. Shared by the battle
// screen and the computer opponent, so both speak exactly the same protocol.
#pragma once

#include <vector>

#include "core/battle_rules.h"
#include "core/state_update.h"
#include "net/protocol.h"
#include "net/snapshot.h"

namespace wt {

TowerSnapshot to_tower_snapshot(const StateUpdate& update);

// The opponent's snapshot as the rules and the HUD read it.
StateUpdate to_state_update(const TowerSnapshot& snapshot);

// "OPPONENT_DISCONNECTED" and "ROUND_OVER", oldest first; every other message is
// dropped. A "ROUND_OVER" whose winner or loser is not a text names nobody.
std::vector<BattleMessage> battle_messages(const std::vector<Message>& inbox);

Message round_over_message(const RoundOver& round_over);

}  // namespace wt
