/*
 * Paints the battle HUD of one frame. draw_multiplayer_hud computes a single layout from the
 * screen width and the UI scale and hands it to three card painters. The own tower's figures come
 * from the engine, everything else from MultiplayerHudState, and the layout functions turn both
 * into texts and colours. The hold banner is drawn last, and only when there is content for it. It
 * lays itself out, so another HUD can use it too.
 */
#include "render/battle_hud.h"

#include "core/translation.h"
#include "render/hud.h"
#include "render/icons.h"

namespace wt {
namespace {

void draw_player_card(TowerRenderer& r, const layout::BattleHudLayout& l, double s, const TowerPhysicsEngine& engine,
                      const MultiplayerHudState& hud) {
  Canvas& c = r.screen();
  _draw_panel(c, l.player_card, s);
  LucideIcons::draw(c, "castle", to_sdl(l.player_icon), ACCENT_COLOR);
  draw_label(c, r.font_bold, layout::battle_player_title(hud.player_name), ACCENT_COLOR, l.player_title,
             l.player_text_room);
  const layout::ColoredText line = layout::battle_player_line(
      engine.get_height_in_blocks(), static_cast<int>(engine.placed_blocks().size()), engine.get_wobble_factor());
  draw_label(c, r.font_main, line.text, line.color, l.player_line, l.player_text_room);
}

// own_height is the own tower's height in blocks, passed in because the opponent's line is worked
// out from both towers. opp_data goes on as an optional, still empty before the first update.
void draw_opponent_card(TowerRenderer& r, const layout::BattleHudLayout& l, double s, double own_height,
                        const MultiplayerHudState& hud) {
  Canvas& c = r.screen();
  _draw_panel(c, l.opponent_card, s);
  LucideIcons::draw(c, "swords", to_sdl(l.opponent_icon), ACCENT_PINK);
  draw_label(c, r.font_bold, layout::battle_opponent_title(hud.opponent_name), ACCENT_PINK, l.opponent_title,
             l.opponent_text_room);
  const layout::ColoredText line = layout::battle_opponent_line(hud.opp_data, own_height);
  draw_label(c, r.font_main, line.text, line.color, l.opponent_line, l.opponent_text_room);
}

void draw_match_card(TowerRenderer& r, const layout::BattleHudLayout& l, double s, const MultiplayerHudState& hud) {
  Canvas& c = r.screen();
  _draw_panel(c, l.match_card, s);
  c.draw_text_centered_within(r.font_small, layout::battle_mode_line(hud.mode, hud.target_height), TEXT_MUTED,
                              l.mode_center.x, l.mode_center.y, l.mode_text_room);
  draw_label(c, r.font_small, tr("Nächster:"), TEXT_COLOR, l.next_label, l.next_text_room);
  r.cube_renderer.draw_piece_preview(c, hud.next_piece, l.preview_origin.x, l.preview_origin.y);
  const layout::ColoredText timer = layout::drop_timer_text(hud.timer_seconds);
  draw_label(c, r.font_bold, timer.text, timer.color, l.timer_text, l.timer_text_room);
  // A timer below zero counts as zero for the bar, while the text gets the raw value. The bar's
  // colour is taken from the same fraction as its length, so the two agree.
  const double fraction = layout::bar_fraction(std::max(0.0, hud.timer_seconds), hud.max_timer);
  draw_bar(c, l.timer_bar, l.bar_radius, fraction, layout::drop_timer_bar_color(fraction));
}

}  // namespace

// The scale is read once, after _check_scale, so the layout and all three cards work with the same
// value.
void draw_multiplayer_hud(TowerRenderer& renderer, const TowerPhysicsEngine& engine, const MultiplayerHudState& hud) {
  renderer._check_scale();
  const double s = renderer.scale();
  const layout::BattleHudLayout l = layout::battle_hud_layout(renderer.screen().width(), s);
  draw_player_card(renderer, l, s, engine, hud);
  draw_opponent_card(renderer, l, s, engine.get_height_in_blocks(), hud);
  draw_match_card(renderer, l, s, hud);
  if (auto banner = layout::battle_hold_banner(hud.player_hold, hud.opp_data)) _draw_hold_banner(renderer, *banner);
}

// Reads the scale without calling _check_scale, so the caller does that first, as
// draw_multiplayer_hud does.
void _draw_hold_banner(TowerRenderer& renderer, const layout::BattleHoldBannerContent& content) {
  Canvas& c = renderer.screen();
  const layout::BattleHoldBannerLayout l = layout::battle_hold_banner_layout(c.width(), renderer.scale());
  draw_card(c, l.banner, {l.radius, l.shadow, layout::BANNER_SHADOW_COLOR, PANEL_BG, l.outline, content.color});
  LucideIcons::draw(c, "timer", to_sdl(l.icon), content.color);
  draw_label(c, renderer.font_bold, content.title, content.color, l.title, l.title_room);
  draw_bar(c, l.bar, l.bar_radius, content.fraction, content.color);
}

}  // namespace wt
