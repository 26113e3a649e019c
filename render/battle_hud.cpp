#include "render/battle_hud.h"

#include <algorithm>

#include "render/icons.h"

namespace wt {
namespace {

SDL_Rect sdl(const layout::Rect& r) { return {r.x, r.y, r.w, r.h}; }

// A progress bar: the track, then the filled part from the left when above 0.
void draw_bar(Canvas& canvas, const layout::Rect& bar, int radius, double fraction, Rgb color) {
  canvas.fill_rounded_rect(sdl(bar), radius, layout::BAR_TRACK_COLOR);
  const int filled = layout::bar_fill_width(bar.w, fraction);
  if (filled > 0) canvas.fill_rounded_rect({bar.x, bar.y, filled, bar.h}, radius, color);
}

void draw_player_card(TowerRenderer& r, const layout::BattleHudLayout& l, const TowerPhysicsEngine& engine,
                      const MultiplayerHudState& hud) {
  Canvas& c = r.screen();
  draw_hud_panel(c, l.player_card, l.panel);
  LucideIcons::draw(c, "castle", sdl(l.player_icon), ACCENT_COLOR);
  c.draw_text(r.font_bold, layout::battle_player_title(hud.player_name), ACCENT_COLOR, l.player_title.x,
              l.player_title.y);
  const layout::ColoredText line = layout::battle_player_line(
      engine.get_height_in_blocks(), static_cast<int>(engine.placed_blocks().size()), engine.get_wobble_factor());
  c.draw_text(r.font_main, line.text, line.color, l.player_line.x, l.player_line.y);
}

void draw_opponent_card(TowerRenderer& r, const layout::BattleHudLayout& l, double own_height,
                        const MultiplayerHudState& hud) {
  Canvas& c = r.screen();
  draw_hud_panel(c, l.opponent_card, l.panel);
  LucideIcons::draw(c, "swords", sdl(l.opponent_icon), ACCENT_PINK);
  c.draw_text(r.font_bold, layout::battle_opponent_title(hud.opponent_name), ACCENT_PINK, l.opponent_title.x,
              l.opponent_title.y);
  const layout::ColoredText line = layout::battle_opponent_line(hud.opp_data, own_height);
  c.draw_text(r.font_main, line.text, line.color, l.opponent_line.x, l.opponent_line.y);
}

void draw_match_card(TowerRenderer& r, const layout::BattleHudLayout& l, const MultiplayerHudState& hud) {
  Canvas& c = r.screen();
  draw_hud_panel(c, l.match_card, l.panel);
  c.draw_text_centered(r.font_small, layout::battle_mode_line(hud.mode, hud.target_height), TEXT_MUTED,
                       l.mode_center.x, l.mode_center.y);
  c.draw_text(r.font_small, "Nächster:", TEXT_COLOR, l.next_label.x, l.next_label.y);
  r.cube_renderer.draw_piece_preview(c, hud.next_piece, l.preview_origin.x, l.preview_origin.y);
  const layout::ColoredText timer = layout::drop_timer_text(hud.timer_seconds);
  c.draw_text(r.font_bold, timer.text, timer.color, l.timer_text.x, l.timer_text.y);
  const double fraction = layout::bar_fraction(std::max(0.0, hud.timer_seconds), hud.max_timer);
  draw_bar(c, l.timer_bar, l.bar_radius, fraction, layout::drop_timer_bar_color(fraction));
}

}  // namespace

void draw_hud_panel(Canvas& canvas, const layout::Rect& rect, const layout::PanelStyle& style) {
  canvas.fill_rounded_rect(sdl(rect.moved(style.shadow.x, style.shadow.y)), style.radius,
                           layout::PANEL_SHADOW_COLOR);
  canvas.fill_rounded_rect(sdl(rect), style.radius, PANEL_BG);
  canvas.outline_rounded_rect(sdl(rect), style.radius, 1, PANEL_BORDER);
}

void draw_multiplayer_hud(TowerRenderer& renderer, const TowerPhysicsEngine& engine, const MultiplayerHudState& hud) {
  renderer._check_scale();
  const double s = renderer.scale();
  const int width = renderer.screen().width();
  const layout::BattleHudLayout l = layout::battle_hud_layout(width, s);
  draw_player_card(renderer, l, engine, hud);
  draw_opponent_card(renderer, l, engine.get_height_in_blocks(), hud);
  draw_match_card(renderer, l, hud);
  if (auto banner = layout::battle_hold_banner(hud.player_hold, hud.opp_data)) _draw_hold_banner(renderer, *banner);
}

void _draw_hold_banner(TowerRenderer& renderer, const layout::BattleHoldBannerContent& content) {
  Canvas& c = renderer.screen();
  const layout::BattleHoldBannerLayout l = layout::battle_hold_banner_layout(c.width(), renderer.scale());
  c.fill_rounded_rect(sdl(l.banner.moved(l.shadow.x, l.shadow.y)), l.radius, layout::BANNER_SHADOW_COLOR);
  c.fill_rounded_rect(sdl(l.banner), l.radius, PANEL_BG);
  c.outline_rounded_rect(sdl(l.banner), l.radius, l.outline, content.color);
  LucideIcons::draw(c, "timer", sdl(l.icon), content.color);
  c.draw_text(renderer.font_bold, content.title, content.color, l.title.x, l.title.y);
  draw_bar(c, l.bar, l.bar_radius, content.fraction, content.color);
}

void draw_help_bar(TowerRenderer& renderer) {
  Canvas& c = renderer.screen();
  const layout::HelpBarLayout l = layout::help_bar_layout(c.width(), c.height(), renderer.scale());
  c.fill_rounded_rect(sdl(l.bar), l.radius, PANEL_BG);
  c.outline_rounded_rect(sdl(l.bar), l.radius, 1, PANEL_BORDER);
  draw_text_fitted(c, renderer.font_small, std::string(layout::HELP_BAR_TEXT), TEXT_COLOR, l.bar.center_x(),
                   l.bar.center_y(), l.max_text_width);
}

void draw_text_fitted(Canvas& canvas, const Font& font, const std::string& text, Color color, int cx, int cy,
                      int max_width) {
  TextSize size;
  SDL_Texture* texture = canvas.text_texture(font, text, color, &size);
  if (texture == nullptr) return;
  const layout::Size fitted = layout::fit_to_width(size.w, size.h, max_width);
  if (fitted.w != size.w) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  canvas.draw_image(texture, ImageDraw{{cx - fitted.w / 2, cy - fitted.h / 2, fitted.w, fitted.h}, color.a, 0.0});
}

}  // namespace wt
