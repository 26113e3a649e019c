/*
 * Paints the HUD for two players at one screen. The layout reuses the battle HUD's three cards:
 * draw_side fills the left and right ones from the same code, chosen by index, and draw_match_card
 * puts both players' previews and timers into the middle one. Index 0 is the left player and 1 the
 * right in the state, the colours and the layout arrays alike. In race mode the shared hold banner
 * may follow on top.
 */
#include "render/couch_hud.h"

#include "core/couch_layout.h"
#include "render/battle_hud.h"
#include "render/hud.h"
#include "render/icons.h"

namespace wt {
namespace {

constexpr Rgb SIDE_COLORS[2] = {ACCENT_COLOR, ACCENT_PINK};

// One player's card places under neutral names, so draw_side needs no branch per side. room limits
// the width of both the title and the line.
struct SideCard {
  layout::Rect card, icon;
  layout::Point title, line;
  int room = 0;
};

SideCard side_card(const layout::BattleHudLayout& l, std::size_t i) {
  if (i == 0) return {l.player_card, l.player_icon, l.player_title, l.player_line, l.player_text_room};
  return {l.opponent_card, l.opponent_icon, l.opponent_title, l.opponent_line, l.opponent_text_room};
}

// side.engine must point to a live engine for both sides by now: it defaults to null and is
// dereferenced here.
void draw_side(TowerRenderer& r, const layout::CouchHudLayout& l, double s, const CouchHudState& hud, std::size_t i) {
  Canvas& c = r.screen();
  const CouchHudSide& side = hud.sides[i];
  const SideCard card = side_card(l.cards, i);
  _draw_panel(c, card.card, s);
  LucideIcons::draw(c, "castle", to_sdl(card.icon), SIDE_COLORS[i]);
  draw_label(c, r.font_bold, layout::couch_player_title(side.name), SIDE_COLORS[i], card.title, card.room);
  const TowerPhysicsEngine& e = *side.engine;
  const layout::ColoredText line =
      layout::couch_player_line(hud.mode, e.get_height_in_blocks(), static_cast<int>(e.placed_blocks().size()),
                                side.lives, e.get_wobble_factor());
  draw_label(c, r.font_main, line.text, line.color, card.line, card.room);
}

void draw_match_card(TowerRenderer& r, const layout::CouchHudLayout& l, double s, const CouchHudState& hud) {
  Canvas& c = r.screen();
  const layout::BattleHudLayout& cards = l.cards;
  _draw_panel(c, cards.match_card, s);
  c.draw_text_centered_within(r.font_small, layout::battle_mode_line(hud.mode, hud.target_height), TEXT_MUTED,
                              cards.mode_center.x, cards.mode_center.y, cards.mode_text_room);
  for (std::size_t i = 0; i < 2; ++i) {
    const CouchHudSide& side = hud.sides[i];
    r.cube_renderer.draw_piece_preview(c, side.next_piece, l.preview_origin[i].x, l.preview_origin[i].y);
    const layout::ColoredText timer = layout::couch_timer_text(side.timer_seconds);
    draw_label(c, r.font_bold, timer.text, timer.color, l.timer_text[i], l.timer_text_room[i]);
    // An overdue timer, below zero, gives an empty bar rather than a negative fraction.
    const double fraction = layout::bar_fraction(std::max(0.0, side.timer_seconds), side.max_timer);
    draw_bar(c, l.timer_bar[i], cards.bar_radius, fraction, layout::drop_timer_bar_color(fraction));
  }
}

}  // namespace

void draw_couch_hud(TowerRenderer& renderer, const CouchHudState& hud) {
  renderer._check_scale();
  const double s = renderer.scale();
  const layout::CouchHudLayout l = layout::couch_hud_layout(renderer.screen().width(), s);
  for (std::size_t i = 0; i < 2; ++i) draw_side(renderer, l, s, hud, i);
  draw_match_card(renderer, l, s, hud);
  // Holding a target height counts only in a race, so the other modes end here without a banner.
  if (hud.mode != BattleMode::Race) return;
  const auto banner = layout::couch_hold_banner({hud.sides[0].name, hud.sides[1].name},
                                                {hud.sides[0].hold, hud.sides[1].hold});
  if (banner) _draw_hold_banner(renderer, *banner);
}

}  // namespace wt
