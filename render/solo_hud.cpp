/*
 * Paints the solo HUD as a series of cards over the play field. draw_hud computes one
 * SoloHudLayout for the window size and scale and hands it to the painters; the hold banner alone
 * works out its own layout from the window width. Each painter lays its card first and then the
 * icons, labels and bars, since later drawing covers earlier. Nothing is kept between calls.
 */
#include "render/solo_hud.h"

#include <algorithm>

#include "core/solo_layout.h"
#include "core/translation.h"
#include "render/hud.h"
#include "render/icons.h"

namespace wt {
namespace {

void draw_header(TowerRenderer& r, const layout::SoloHudLayout& l, double s, const std::string& mode_label) {
  Canvas& screen = r.screen();
  _draw_panel(screen, l.header, s);
  LucideIcons::draw(screen, "castle", to_sdl(l.header_icon), ACCENT_COLOR);
  draw_label(screen, r.font_title, "Wimzel Towers", ACCENT_COLOR, l.title,
             layout::text_room(l.header, l.title, l.text_pad));
  draw_label(screen, r.font_small, trf("Modus: {mode}", {mode_label}), TEXT_MUTED, l.mode_line,
             layout::text_room(l.header, l.mode_line, l.text_pad));
}

void draw_statistics(TowerRenderer& r, const layout::SoloHudLayout& l, double s,
                     const TowerPhysicsEngine& engine, const SoloHudInfo& info) {
  Canvas& screen = r.screen();
  const double wobble = engine.get_wobble_factor();
  _draw_panel(screen, l.stats, s);
  // The room measured from the height line also limits the counts, lives and status labels, so a
  // line given another left edge needs its own.
  const int room = layout::text_room(l.stats, l.height_line, l.text_pad);  // all lines start at 40s
  draw_label(screen, r.font_title, layout::solo_height_text(engine.get_height_in_blocks()),
             layout::height_color(wobble), l.height_line, room);
  draw_label(screen, r.font_main,
             layout::solo_counts_text(static_cast<int>(engine.placed_blocks().size()), info.score), TEXT_COLOR,
             l.counts_line, room);
  // Tests whether a number is present, not its value: with 0 lives left the row still appears.
  if (info.lives) {
    draw_label(screen, r.font_small, tr("Leben:"), TEXT_MUTED, l.lives_label, room);
    // Lost lives keep their place: with 1 of 3 left, hearts 0, 1 and 2 are all drawn and only
    // heart_color tells them apart.
    for (int i = 0; i < info.max_lives; ++i) {
      LucideIcons::draw(screen, "heart", to_sdl(layout::solo_heart(i, s)), layout::heart_color(i, *info.lives));
    }
  }
  const layout::ColoredText status = layout::solo_status_text(wobble, info.target_height);
  draw_label(screen, r.font_small, status.text, status.color, l.status_line, room);
}

void draw_hold_banner(TowerRenderer& r, int width, double s, const SoloHudInfo& info) {
  Canvas& screen = r.screen();
  const layout::SoloHoldBannerLayout l = layout::solo_hold_banner_layout(width, s);
  const layout::SoloHoldBannerContent c = layout::solo_hold_banner(info.hold_timer, info.max_hold_time, info.hold_title);
  draw_card(screen, l.banner, {l.radius, l.shadow, layout::BANNER_SHADOW_COLOR, PANEL_BG, l.outline, c.accent});
  LucideIcons::draw(screen, "timer", to_sdl(l.icon), c.accent);
  draw_label(screen, r.font_bold, c.text, TEXT_COLOR, l.text, l.text_room);
  draw_bar(screen, l.bar, l.bar_radius, c.fraction, c.bar_color);
}

void draw_next_piece(TowerRenderer& r, const layout::SoloHudLayout& l, double s, char next_piece) {
  Canvas& screen = r.screen();
  _draw_panel(screen, l.next_card, s);
  draw_label(screen, r.font_bold, tr("Nächster Stein:"), TEXT_COLOR, l.next_label,
             layout::text_room(l.next_card, l.next_label, l.text_pad));
  r.cube_renderer.draw_piece_preview(screen, next_piece, l.preview_origin.x, l.preview_origin.y);
}

void draw_drop_timer(TowerRenderer& r, const layout::SoloHudLayout& l, double s, const SoloHudInfo& info) {
  Canvas& screen = r.screen();
  _draw_panel(screen, l.timer_card, s);
  LucideIcons::draw(screen, "timer", to_sdl(l.timer_icon), ACCENT_COLOR);
  const layout::ColoredText text = layout::drop_timer_text(info.timer_seconds);
  draw_label(screen, r.font_bold, text.text, text.color, l.timer_text,
             layout::text_room(l.timer_card, l.timer_text, l.text_pad));
  // An overdue timer of -0.2 s counts as 0.0 for the bar, while the text above gets the raw value.
  // The bar's colour follows the fraction, so it depends on max_timer too.
  const double fraction = layout::bar_fraction(std::max(0.0, info.timer_seconds), info.max_timer);
  draw_bar(screen, l.timer_bar, l.bar_radius, fraction, layout::drop_timer_bar_color(fraction));
}

}  // namespace

void draw_hud(TowerRenderer& renderer, const TowerPhysicsEngine& physics_engine, const SoloHudInfo& info) {
  // Has to come first: it renews fonts and cube sizes after a scale change, which must match the
  // rectangles laid out below.
  renderer._check_scale();
  const double s = renderer.scale();
  const int width = renderer.screen().width(), height = renderer.screen().height();
  // Uses the same lives test as draw_statistics, so the layout and the lives row agree.
  const layout::SoloHudLayout l = layout::solo_hud_layout(width, height, s, info.lives.has_value());
  draw_header(renderer, l, s, info.mode_label);
  draw_statistics(renderer, l, s, physics_engine, info);
  if (info.hold_timer > 0.0) draw_hold_banner(renderer, width, s, info);
  draw_next_piece(renderer, l, s, info.next_piece);
  draw_drop_timer(renderer, l, s, info);
}

}  // namespace wt
