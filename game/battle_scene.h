// One side of a battle as both the battle screen and the replay screen draw it:
// the own tower on the left, the opponent's (drawn from its snapshots) on the
// right, the race's target lines, the ghost of the piece under control while
// the battle runs, the effects and the HUD. The caller adds its own bars and cards.
#pragma once

#include <optional>
#include <string>

#include "core/battle_rules.h"
#include "core/physics_engine.h"
#include "render/canvas.h"
#include "render/opponent_snapshot.h"
#include "render/renderer.h"

namespace wt {

struct BattleScene {
  const TowerPhysicsEngine& engine;
  const BattleRules& rules;
  const std::optional<StateUpdate>& opponent;      // for the HUD
  const OpponentSnapshot* opponent_tower;          // for the scene (null: none yet)
  const std::string& own_label;                    // under the plates
  const std::string& opponent_label;
  bool effects_run = true;  // false: the effects stand still (a paused replay)
};

// "DU: ANNA" and "GEGNER: BOB" under the two plates.
std::string own_plate_label(const std::string& player_name);
std::string opponent_plate_label(const std::string& opponent_name);

// The opponent's tower of a state update as the scene draws it.
OpponentSnapshot scene_of(const StateUpdate& update);

void draw_battle_scene(Canvas& screen, TowerRenderer& renderer, const BattleScene& scene);

}  // namespace wt
