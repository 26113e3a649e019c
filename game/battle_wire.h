// The battle's side of the wire: the messages it shares with the computer
// opponent (net/battle_messages.h), and the opponent's checked snapshot as the
// scene draws it.
#pragma once

#include "net/battle_messages.h"
#include "render/opponent_snapshot.h"

namespace wt {

// The opponent's pieces as the scene draws them (letters are catalogue letters
// after the client's check; the scene skips anything it cannot place).
OpponentSnapshot to_scene_snapshot(const TowerSnapshot& snapshot);

}  // namespace wt
