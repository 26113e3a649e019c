/*
 * Paints the result card from two precomputed parts: the geometry, worked out from canvas size and
 * UI scale, and the texts, worked out from the outcome. Painting runs from back to front, so the
 * shadow must come first and the buttons last.
 */
#include "core/game/battle_banner.h"

#include "core/game/banner_layout.h"
#include "render/battle_hud.h"

namespace wt {
namespace {

SDL_Rect sdl(const layout::Rect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

void _draw_multiplayer_result_banner(Canvas& screen, bool won, const std::string& opponent_name, double height,
                                     BattleMode mode, const Font& font_l, const Font& font_m, PastelButton& btn_rematch,
                                     PastelButton& btn_menu, double ui_scale) {
  const layout::BannerLayout l = layout::battle_banner_layout(screen.width(), screen.height(), ui_scale);
  const layout::BannerContent content = layout::battle_banner_content(won, mode, opponent_name, height);
  screen.fill_rounded_rect(sdl(l.shadow), l.radius, layout::BANNER_CARD_SHADOW_COLOR);
  screen.fill_rounded_rect(sdl(l.card), l.radius, PANEL_BG);
  screen.outline_rounded_rect(sdl(l.card), l.radius, l.border, content.title.color);
  draw_text_fitted(screen, font_l, content.title.text, content.title.color, l.title_center.x, l.title_center.y,
                   l.max_text_width);
  // Stops at the shorter of the two lists, so a text without a place is not drawn and a spare
  // place stays blank.
  for (std::size_t i = 0; i < content.lines.size() && i < l.line_centers.size(); ++i) {
    draw_text_fitted(screen, font_m, content.lines[i], TEXT_COLOR, l.line_centers[i].x, l.line_centers[i].y,
                     l.max_text_width);
  }
  // The rectangles are set anew on each call and before draw, so the buttons follow a resized
  // window.
  btn_rematch.rect = sdl(l.left_button);
  btn_menu.rect = sdl(l.right_button);
  btn_rematch.draw(screen, font_m);
  btn_menu.draw(screen, font_m);
}

}  // namespace wt
