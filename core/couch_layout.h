// The HUD and cards of a battle of two on one machine, without the drawing. It
// keeps the battle's three cards along the top (core/battle_layout.h): the left
// player's card, the match card and the right player's card. Each side card
// shows its player's height with pieces (race) or lives (survival); the match
// card keeps its mode line and gives each player half of the rest, their next
// piece and their own auto-drop countdown, on their side.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/banner_layout.h"
#include "core/battle_layout.h"
#include "core/couch_seats.h"
#include "core/translation.h"

namespace wt::layout {

struct CouchHudLayout {
  BattleHudLayout cards;  // the side cards and the match card with its mode line
  // Per player, left then right, inside their half of the match card.
  std::array<Point, 2> preview_origin;  // centre of the next piece's preview
  std::array<Point, 2> timer_text;
  std::array<Rect, 2> timer_bar;
  std::array<int, 2> timer_text_room{};
};

inline CouchHudLayout couch_hud_layout(int width, double s) {
  CouchHudLayout l;
  l.cards = battle_hud_layout(width, s);
  const Rect& m = l.cards.match_card;
  // The halves narrow with the card in a narrow window, as its columns do.
  const double k = m.w / static_cast<double>(std::max(1, scaled(410, s)));
  auto in = [s, k](double v) { return static_cast<int>(scaled(v, s) * k); };
  const int half = m.w / 2;
  for (std::size_t i = 0; i < 2; ++i) {
    const int x0 = m.x + static_cast<int>(i) * half;
    // A preview is centred on its origin and four cubes (88 px at scale 1) wide at most.
    l.preview_origin[i] = {x0 + in(58), m.y + scaled(60, s)};
    l.timer_text[i] = {x0 + in(112), m.y + scaled(34, s)};
    l.timer_bar[i] = {l.timer_text[i].x, m.y + scaled(58, s), half - in(112) - in(12), std::max(5, scaled(9, s))};
    l.timer_text_room[i] = std::max(0, x0 + half - text_pad(s) - l.timer_text[i].x);
  }
  return l;
}

// A side card's title: the player's name as the battle cards cut it.
inline std::string couch_player_title(const std::string& name) { return hud_name(name); }

// A side card's line: the race's "Höhe: {h} Blöcke  |  {n} Steine", or in
// survival the lives left instead of the pieces; coloured by the wobble.
inline ColoredText couch_player_line(BattleMode mode, double height_blocks, int pieces, int lives, double wobble) {
  if (mode == BattleMode::Race) return battle_player_line(height_blocks, pieces, wobble);
  return {trf("Höhe: {height} Blöcke  |  Leben: {lives}",
              {fixed(height_blocks, 1), std::to_string(std::max(0, lives))}),
          height_color(wobble)};
}

// The countdown in a half of the match card: "{t}s", coloured as the battle's.
inline ColoredText couch_timer_text(double seconds_left) {
  const ColoredText full = drop_timer_text(seconds_left);
  return {fixed(std::max(0.0, seconds_left), 1) + "s", full.color};
}

// The hold banner: the player nearer to winning the race, if anyone holds.
inline std::optional<BattleHoldBannerContent> couch_hold_banner(const std::array<std::string, 2>& names,
                                                                std::array<double, 2> holds) {
  const std::size_t i = holds[1] > holds[0] ? 1 : 0;
  if (!(holds[i] > 0.0)) return std::nullopt;
  const std::string left = fixed(std::max(0.0, BATTLE_HOLD_SECONDS - holds[i]), 1);
  return BattleHoldBannerContent{trf("{name} HÄLT DAS ZIEL: {left}s", {hud_name(names[i]), left}),
                                 bar_fraction(holds[i], BATTLE_HOLD_SECONDS), SUCCESS_COLOR};
}

// The help bar: both players' controls.
inline constexpr std::string_view COUCH_HELP_TEXT =
    tr_noop("LINKS: [MAUS/PFEILE] Bewegen  [R] Drehen  [LEER] Drop  |  RECHTS: Gamepad  |  [P/START] Pause");

// The result card: who won, in the winner's colour (the left player's accent or
// the right one's pink, as on their plate), and both heights.
inline BannerContent couch_banner_content(const std::array<std::string, 2>& names, int winner, BattleMode mode,
                                          std::array<double, 2> heights) {
  const std::string who = names[static_cast<std::size_t>(winner)];
  const Rgb color = winner == 0 ? ACCENT_COLOR : ACCENT_PINK;
  return {{mode == BattleMode::Race ? trf("ZIEL ERREICHT! {name} GEWINNT!", {who}) : trf("{name} GEWINNT!", {who}),
           color},
          {trf("{left}: {left_height} Blöcke  |  {right}: {right_height} Blöcke",
               {names[0], fixed(heights[0], 1), names[1], fixed(heights[1], 1)})}};
}

// The pause card's line: how to go on, or which player's gamepad is missing.
inline std::string couch_pause_line(std::optional<int> waiting, SeatChange last) {
  if (waiting) {
    return trf("Gamepad von Spieler {player} getrennt – bitte wieder anschließen!", {std::to_string(*waiting + 1)});
  }
  if (last == SeatChange::Returned) return tr("Gamepad wieder verbunden.  [ESC/P/START] Weiter");
  if (last == SeatChange::Added) return tr("Neues Gamepad für Spieler 1.  [ESC/P/START] Weiter");
  return tr(PAUSE_HINT.data());
}

}  // namespace wt::layout
