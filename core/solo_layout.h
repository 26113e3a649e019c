// The solo HUD without the drawing: where every card, icon square, text and bar
// sits for a window size and UI scale, and which texts and colours it shows.
// Positions of texts are their top-left corners; icons are centred in their squares.
#pragma once

#include <optional>
#include <string>

#include "core/layout.h"
#include "core/translation.h"

namespace wt::layout {

inline constexpr Rgb EMPTY_HEART_COLOR{205, 218, 235};

struct SoloHudLayout {
  PanelStyle panel;
  // Header card: castle icon, "Wimzel Towers", "Modus: ...".
  Rect header;
  Rect header_icon;
  Point title;
  Point mode_line;
  // Statistics card: height, counts, lives row (optional), status line.
  Rect stats;
  Point height_line;
  Point counts_line;
  Point lives_label;
  Point status_line;
  // Next-piece card.
  Rect next_card;
  Point next_label;
  Point preview_origin;
  // Auto-drop timer card.
  Rect timer_card;
  Rect timer_icon;
  Point timer_text;
  Rect timer_bar;
  int bar_radius = 0;
  // Padding of the texts from their card's right edge (see text_room).
  int text_pad = 0;
};

// with_lives: the statistics card carries the lives row (164s high instead of 130s).
inline SoloHudLayout solo_hud_layout(int width, int height, double s, bool with_lives) {
  auto n = [s](double v) { return scaled(v, s); };
  SoloHudLayout l;
  l.panel = panel_style(s);
  l.header = {n(24), n(20), n(310), n(64)};
  const int icon = std::max(18, n(32));
  l.header_icon = {n(34), n(28), icon, icon};
  l.title = {n(76), n(24)};
  l.mode_line = {n(77), n(52)};

  l.stats = {n(24), n(94), n(310), with_lives ? n(164) : n(130)};
  l.height_line = {n(40), n(106)};
  l.counts_line = {n(40), n(140)};
  l.lives_label = {n(40), n(170)};
  l.status_line = {n(40), with_lives ? n(198) : n(172)};

  l.next_card = {width - n(244) - n(24), n(20), n(244), n(150)};
  l.next_label = {l.next_card.x + n(16), l.next_card.y + n(10)};
  l.preview_origin = {l.next_card.center_x(), l.next_card.y + n(82)};

  l.timer_card = {width - n(244) - n(24), height - n(54) - n(20), n(244), n(54)};
  const int f = std::max(16, n(26));
  l.timer_icon = {l.timer_card.x + n(12), l.timer_card.y + floor_div(n(54) - f, 2), f, f};
  l.timer_text = {l.timer_card.x + n(46), l.timer_card.y + n(8)};
  const int bar_h = std::max(5, n(9));
  l.timer_bar = {l.timer_card.x + n(46), l.timer_card.y + n(54) - bar_h - n(10), n(244) - n(60), bar_h};
  l.bar_radius = std::max(2, n(4));
  l.text_pad = text_pad(s);
  return l;
}

// Heart i (from 0) of the lives row.
inline Rect solo_heart(int i, double s) {
  const int side = std::max(16, scaled(22, s));
  return {scaled(95, s) + i * scaled(28, s), scaled(168, s), side, side};
}

// The hold banner at the top centre, shown while a new height is being held.
struct SoloHoldBannerLayout {
  Rect banner;
  int radius = 0;
  Point shadow;
  int outline = 0;  // width of the accent outline
  Rect icon;
  Point text;
  int text_room = 0;
  Rect bar;
  int bar_radius = 0;
};

inline SoloHoldBannerLayout solo_hold_banner_layout(int width, double s) {
  auto n = [s](double v) { return scaled(v, s); };
  SoloHoldBannerLayout l;
  l.banner = {floor_div(width - n(360), 2), n(20), n(360), n(62)};
  l.radius = std::max(6, n(14));
  l.shadow = {n(3), n(4)};
  l.outline = std::max(1, n(2));
  const int icon = std::max(16, n(26));
  l.icon = {l.banner.x + n(14), l.banner.y + n(18), icon, icon};
  l.text = {l.banner.x + n(50), l.banner.y + n(12)};
  l.text_room = text_room(l.banner, l.text, text_pad(s));
  l.bar = {l.banner.x + n(50), l.banner.y + n(38), n(360) - n(68), std::max(6, n(10))};
  l.bar_radius = std::max(2, n(4));
  return l;
}

// ---- Texts and colours -----------------------------------------------------------

inline std::string solo_height_text(double height_blocks) {
  return trf("Höhe: {height} Blöcke", {fixed(height_blocks, 1)});
}

inline std::string solo_counts_text(int pieces, int score) {
  return trf("Steine: {pieces}   Punkte: {score}", {std::to_string(pieces), std::to_string(score)});
}

inline Rgb heart_color(int i, int lives) { return i < lives ? DANGER_COLOR : EMPTY_HEART_COLOR; }

// The status line: the goal when a non-zero target is given, else the stability
// by wobble factor (limits 15 and 45, unlike the height colour's 20 and 50).
inline ColoredText solo_status_text(double wobble, std::optional<double> target_height = std::nullopt) {
  if (target_height && *target_height != 0.0) {
    return {trf("Ziel: {blocks} Blöcke", {fixed(*target_height, 0)}), ACCENT_PINK};
  }
  if (wobble < 15.0) return {tr("Status: Super Stabil"), SUCCESS_COLOR};
  if (wobble < 45.0) return {tr("Status: Wackelt leicht"), WARNING_COLOR};
  return {tr("Status: ACHTUNG WACKLIG!"), DANGER_COLOR};
}

// The hold banner's content; it is drawn only while hold_seconds > 0.
struct SoloHoldBannerContent {
  std::string text;  // "{title}: {seconds left}s"
  Rgb accent;        // outline and icon
  double fraction = 0.0;
  Rgb bar_color;
};

inline SoloHoldBannerContent solo_hold_banner(double hold_seconds, double max_hold_seconds,
                                              const std::string& title) {
  SoloHoldBannerContent c;
  const double left = std::max(0.0, max_hold_seconds - hold_seconds);
  c.text =
      trf("{title}: {seconds}s", {title.empty() ? std::string(tr("Halte den Turm stabil!")) : title, fixed(left, 1)});
  c.accent = hold_seconds >= 2.0 ? SUCCESS_COLOR : ACCENT_PINK;
  c.fraction = bar_fraction(hold_seconds, max_hold_seconds);
  c.bar_color = c.fraction >= 0.66 ? SUCCESS_COLOR : ACCENT_PINK;
  return c;
}

}  // namespace wt::layout
