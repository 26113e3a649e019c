// The multiplayer HUD: the own card, the match card and the opponent's card
// along the top, and the race hold banner below them. Layouts and texts come from
// core/battle_layout.h; the card style, bars and help bar from render/hud.h.
#pragma once

#include <optional>
#include <string>

#include "core/battle_layout.h"
#include "core/battle_mode.h"
#include "core/physics_engine.h"
#include "core/state_update.h"
#include "render/renderer.h"

namespace wt {

// draw_multiplayer_hud's inputs besides the engine; `opp_data` is the opponent's
// last state update (none before the first).
struct MultiplayerHudState {
  std::string player_name;
  std::string opponent_name;
  char next_piece = 'I';
  double timer_seconds = 0.0;  // s left before the automatic drop
  double max_timer = 10.0;     // the drop time, s
  BattleMode mode = BattleMode::Race;
  double target_height = 15.0;  // blocks
  double player_hold = 0.0;     // s the own tower has held the target
  std::optional<StateUpdate> opp_data;
};

void draw_multiplayer_hud(TowerRenderer& renderer, const TowerPhysicsEngine& engine, const MultiplayerHudState& hud);

// The wide banner below the three cards: timer icon, title and a bar filled to
// the content's fraction, all in one colour.
void _draw_hold_banner(TowerRenderer& renderer, const layout::BattleHoldBannerContent& content);

}  // namespace wt
