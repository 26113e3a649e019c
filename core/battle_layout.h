// The battle HUD without the drawing: the three cards along the top (own, match,
// opponent), the wide hold banner below them, and the texts and colours they show.
// Positions of texts are their top-left corners; icons are centred in their squares.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "core/battle_mode.h"
#include "core/layout.h"
#include "core/state_update.h"
#include "core/translation.h"

namespace wt::layout {

// The race hold is 3 seconds; the HUD shows it as fixed text and bar maximum.
inline constexpr double BATTLE_HOLD_SECONDS = 3.0;
inline constexpr std::size_t HUD_NAME_CHARS = 12;

struct BattleHudLayout {
  PanelStyle panel;
  // Own card: castle icon, "DU: name", height and pieces.
  Rect player_card;
  Rect player_icon;
  Point player_title;
  Point player_line;
  // Opponent's card: swords icon, "GEGNER: name", status line.
  Rect opponent_card;
  Rect opponent_icon;
  Point opponent_title;
  Point opponent_line;
  // Match card: mode line (centred on mode_center), next piece, countdown.
  Rect match_card;
  Point mode_center;
  Point next_label;
  Point preview_origin;
  Point timer_text;
  Rect timer_bar;
  int bar_radius = 0;
  // Widths left for the texts (see text_room); the mode line's is centred.
  int player_text_room = 0;
  int opponent_text_room = 0;
  int mode_text_room = 0;
  int next_text_room = 0;
  int timer_text_room = 0;
};

inline BattleHudLayout battle_hud_layout(int width, double s) {
  auto n = [s](double v) { return scaled(v, s); };
  BattleHudLayout l;
  l.panel = panel_style(s);
  const int icon = std::max(18, n(32));
  // The three cards side by side need 1122 px at scale 1 (margins of 24, gaps of
  // at least 12); a narrower window narrows all three in proportion (k), so they
  // never overlap, and the match card's columns with them. Heights and the text
  // starts stay.
  const int margin = n(24), side_w = n(320), match_w = n(410), min_gap = std::max(4, n(12));
  const int room = width - 2 * margin - 2 * min_gap;
  const int design = 2 * side_w + match_w;
  const double k = room >= design ? 1.0 : std::max(0.0, static_cast<double>(room) / design);
  auto in = [&n, k](double v) { return static_cast<int>(n(v) * k); };
  const int side = static_cast<int>(side_w * k), mid = static_cast<int>(match_w * k);
  const int pad = text_pad(s);

  l.player_card = {margin, n(16), side, n(82)};
  l.player_icon = {l.player_card.x + n(10), l.player_card.y + n(12), icon, icon};
  l.player_title = {l.player_card.x + n(50), l.player_card.y + n(12)};
  l.player_line = {l.player_card.x + n(50), l.player_card.y + n(42)};
  l.player_text_room = text_room(l.player_card, l.player_title, pad);

  l.opponent_card = {width - side - margin, n(16), side, n(82)};
  l.opponent_icon = {l.opponent_card.x + n(12), l.opponent_card.y + n(12), icon, icon};
  l.opponent_title = {l.opponent_card.x + n(50), l.opponent_card.y + n(12)};
  l.opponent_line = {l.opponent_card.x + n(50), l.opponent_card.y + n(42)};
  l.opponent_text_room = text_room(l.opponent_card, l.opponent_title, pad);

  l.match_card = {floor_div(width - mid, 2), n(16), mid, n(82)};
  l.mode_center = {l.match_card.center_x(), l.match_card.y + n(16)};
  l.mode_text_room = std::max(0, mid - 2 * pad);
  l.next_label = {l.match_card.x + n(16), l.match_card.y + n(38)};
  // Pieces with a cube above their origin (T, L, J, S, Z) reach 1.5 preview
  // cubes (33 px at scale 1) above it. At 48 below the card's top they covered
  // the mode line (centred 16 below the top, 13 px type, bottom near 24); at 60
  // the top cube starts at 27 and the lowest ends at 71, inside the 82 px card.
  l.preview_origin = {l.match_card.x + in(120), l.match_card.y + n(60)};
  l.timer_text = {l.match_card.x + in(195), l.match_card.y + n(34)};
  l.timer_bar = {l.timer_text.x, l.match_card.y + n(58), mid - in(210), std::max(5, n(9))};
  l.bar_radius = std::max(2, n(4));
  l.next_text_room = std::max(0, l.timer_text.x - pad - l.next_label.x);
  l.timer_text_room = text_room(l.match_card, l.timer_text, pad);
  return l;
}

// The top of the band below the three cards and the hold banner (which ends at
// 158s, its shadow 4s lower), where labels of the scene stay readable.
inline int battle_labels_top(double s) { return scaled(168, s); }

// Top of a target line's badge, centred on the line at line_y but never above
// min_top, so a goal that lies behind the HUD cards keeps a readable badge.
inline int target_badge_top(int line_y, int badge_h, int min_top) {
  return std::max(line_y - floor_div(badge_h, 2), min_top);
}

// The wide hold banner just below the three cards (they end at 98s).
struct BattleHoldBannerLayout {
  Rect banner;
  int radius = 0;
  Point shadow;
  int outline = 0;
  Rect icon;
  Point title;
  int title_room = 0;
  Rect bar;
  int bar_radius = 0;
};

inline BattleHoldBannerLayout battle_hold_banner_layout(int width, double s) {
  auto n = [s](double v) { return scaled(v, s); };
  BattleHoldBannerLayout l;
  l.banner = {floor_div(width - n(500), 2), n(106), n(500), n(52)};
  l.radius = std::max(6, n(12));
  l.shadow = {n(3), n(4)};
  l.outline = std::max(1, n(2));
  const int f = std::max(16, n(24));
  l.icon = {l.banner.x + n(14), l.banner.y + floor_div(n(52) - f, 2), f, f};
  l.title = {l.banner.x + n(48), l.banner.y + n(8)};
  l.title_room = text_room(l.banner, l.title, text_pad(s));
  l.bar = {l.banner.x + n(48), l.banner.y + n(34), n(500) - n(68), std::max(4, n(7))};
  l.bar_radius = std::max(2, n(3));
  return l;
}

// ---- Texts and colours -----------------------------------------------------------

// A name cut to its first 12 characters for the cards, with "…" when something
// was cut, so "Computer (Leicht)" reads "Computer (Le…" and not as a whole name.
inline std::string hud_name(const std::string& name) {
  const std::string head = utf8_prefix(name, HUD_NAME_CHARS);
  return head.size() < name.size() ? head + "…" : head;
}

inline std::string battle_player_title(const std::string& player_name) {
  return trf("DU: {name}", {hud_name(player_name)});
}

inline std::string battle_opponent_title(const std::string& opponent_name) {
  return trf("GEGNER: {name}", {opponent_name.empty() ? std::string(tr("Gegner")) : hud_name(opponent_name)});
}

// Own line: "Höhe: {h} Blöcke  |  {n} Steine", coloured by the own wobble factor.
inline ColoredText battle_player_line(double height_blocks, int pieces, double wobble) {
  return {trf("Höhe: {height} Blöcke  |  {pieces} Steine", {fixed(height_blocks, 1), std::to_string(pieces)}),
          height_color(wobble)};
}

// The opponent's height against the own: "Gleichauf" within 0.2 blocks, else the
// signed difference.
inline std::string height_comparison(double opponent_height, double own_height) {
  const double diff = opponent_height - own_height;
  if (std::abs(diff) < 0.2) return tr("Gleichauf");
  return trf("{diff} Blöcke", {(diff > 0.0 ? "+" : "") + fixed(diff, 1)});
}

// The opponent's status line from the last snapshot (defaults before the first).
inline ColoredText battle_opponent_line(const std::optional<StateUpdate>& opponent, double own_height) {
  const StateUpdate o = opponent.value_or(StateUpdate{});
  if (o.won) return {tr("Hat das Ziel erreicht!"), SUCCESS_COLOR};
  if (o.lost) return {tr("Block verloren! (Verloren)"), DANGER_COLOR};
  if (o.hold_timer > 0.0) return {trf("Hält Ziel: {held}s / 3.0s!", {fixed(o.hold_timer, 1)}), WARNING_COLOR};
  return {trf("Höhe: {height}  |  {pieces} Steine ({comparison})",
              {fixed(o.height, 1), std::to_string(o.blocks_count), height_comparison(o.height, own_height)}),
          ACCENT_PINK};
}

inline std::string battle_mode_line(BattleMode mode, double target_height) {
  if (mode == BattleMode::Race) return trf("DUO RACE (ZIEL: {target} BLÖCKE)", {fixed(target_height, 0)});
  return tr("DUO SURVIVAL");
}

// The hold banner, at most one: the own hold first, else the opponent's.
struct BattleHoldBannerContent {
  std::string title;
  double fraction = 0.0;
  Rgb color;  // outline, icon, title and bar
};

inline std::optional<BattleHoldBannerContent> battle_hold_banner(double own_hold,
                                                                 const std::optional<StateUpdate>& opponent) {
  auto left = [](double held) { return fixed(std::max(0.0, BATTLE_HOLD_SECONDS - held), 1); };
  if (own_hold > 0.0) {
    return BattleHoldBannerContent{trf("ZIEL ERREICHT! HALTE TURM: {left}s", {left(own_hold)}),
                                   bar_fraction(own_hold, BATTLE_HOLD_SECONDS), SUCCESS_COLOR};
  }
  const double theirs = opponent ? opponent->hold_timer : 0.0;
  if (theirs > 0.0) {
    return BattleHoldBannerContent{trf("ACHTUNG: GEGNER HÄLT DAS ZIEL: {left}s!", {left(theirs)}),
                                   bar_fraction(theirs, BATTLE_HOLD_SECONDS), DANGER_COLOR};
  }
  return std::nullopt;
}

}  // namespace wt::layout
