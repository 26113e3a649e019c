// The battle's side of the wire: its own state update as a snapshot to send, the
// opponent's checked snapshot as the records the rules, the HUD and the scene
// read, and the battle's messages picked out of the client's inbox.
#pragma once

#include <vector>

#include "core/battle_rules.h"
#include "core/state_update.h"
#include "net/protocol.h"
#include "net/snapshot.h"
#include "render/opponent_snapshot.h"

namespace wt {

TowerSnapshot to_tower_snapshot(const StateUpdate& update);

// The opponent's snapshot as the rules and the HUD read it.
StateUpdate to_state_update(const TowerSnapshot& snapshot);

// The opponent's pieces as the scene draws them (letters are catalogue letters
// after the client's check; the scene skips anything it cannot place).
OpponentSnapshot to_scene_snapshot(const TowerSnapshot& snapshot);

// "OPPONENT_DISCONNECTED" and "ROUND_OVER", oldest first; every other message is
// dropped. A "ROUND_OVER" whose winner or loser is not a text names nobody.
std::vector<BattleMessage> battle_messages(const std::vector<Message>& inbox);

Message round_over_message(const RoundOver& round_over);

}  // namespace wt
