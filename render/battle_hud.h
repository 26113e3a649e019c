// The battle's drawing on top of the scene: the multiplayer HUD (own card, match
// card, opponent's card and the race hold banner), the help bar along the bottom
// and the card style both HUDs share. Layouts and texts come from
// core/game/battle_layout.h and core/game/layout.h; this file only draws them.
#pragma once

#include <optional>
#include <string>

#include "core/game/battle_layout.h"
#include "core/game/battle_mode.h"
#include "core/game/state_update.h"
#include "core/physics_engine.h"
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
// fraction, all in one colour.
void _draw_hold_banner(TowerRenderer& renderer, const layout::BattleHoldBannerContent& content);

// One card in the HUD style: shadow, white face, 1-pixel outline.
void draw_hud_panel(Canvas& canvas, const layout::Rect& rect, const layout::PanelStyle& style);

// The controls hint along the bottom of both play screens.
void draw_help_bar(TowerRenderer& renderer);

// Draws a text centred on (cx, cy), scaled down smoothly to max_width (height in
// proportion) when it is wider.
void draw_text_fitted(Canvas& canvas, const Font& font, const std::string& text, Color color, int cx, int cy,
                      int max_width);

}  // namespace wt
