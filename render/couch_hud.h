// The HUD of a battle of two on one machine (core/couch_layout.h): both players'
// cards along the top with the match card between them, and the race hold
// banner of the player nearer to winning.
#pragma once

#include <array>
#include <string>

#include "core/battle_mode.h"
#include "core/physics_engine.h"
#include "render/renderer.h"

namespace wt {

// One player's part of the HUD; the height and pieces come from their engine.
struct CouchHudSide {
  const TowerPhysicsEngine* engine = nullptr;
  std::string name;
  char next_piece = 'I';
  double timer_seconds = 0.0;  // s left before the automatic drop
  double max_timer = 10.0;     // the drop time, s
  int lives = 3;               // survival
  double hold = 0.0;           // s the tower has held the race target
};

struct CouchHudState {
  std::array<CouchHudSide, 2> sides;  // left, right
  BattleMode mode = BattleMode::Race;
  double target_height = 15.0;  // blocks
};

void draw_couch_hud(TowerRenderer& renderer, const CouchHudState& hud);

}  // namespace wt
