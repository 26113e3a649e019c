// The two result banners without the drawing: the card laid over the ended game
// (solo game over, battle result), its texts and the two buttons it places.
// The card follows the UI scale but shrinks to fit small windows, never below 0.68.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/battle_mode.h"
#include "core/layout.h"
#include "core/translation.h"

namespace wt::layout {

inline constexpr Rgb BANNER_CARD_SHADOW_COLOR{200, 212, 230};

struct BannerLayout {
  double card_scale = 1.0;  // s_card
  Rect card;
  Rect shadow;
  int radius = 0;
  int border = 0;           // outline width
  Point title_center;
  std::vector<Point> line_centers;
  int max_text_width = 0;   // wider texts are scaled down to this width (fit_to_width)
  Rect left_button;         // restart / back to the lobby
  Rect right_button;        // main menu
};

// s_card = min(s, max(0.68, min((H - 40) / 320, (W - 40) / 600))).
inline double banner_card_scale(int width, int height, double s) {
  return std::min(s, std::max(0.68, std::min((height - 40) / 320.0, (width - 40) / 600.0)));
}

// Design numbers of one banner kind, before scaling.
struct BannerDesign {
  int card_w, card_h;
  int title_y;               // title centre below the card's top
  std::vector<int> line_ys;  // line centres below the card's top
  int buttons_y;             // top edge of the button row below the card's top
};

inline BannerLayout banner_layout(const BannerDesign& d, int width, int height, double s) {
  BannerLayout l;
  const double c = banner_card_scale(width, height, s);
  auto n = [c](double v) { return scaled(v, c); };
  l.card_scale = c;
  l.card = {0, 0, n(d.card_w), n(d.card_h)};
  l.card.x = floor_div(width - l.card.w, 2);
  l.card.y = floor_div(height - l.card.h, 2);
  l.shadow = l.card.moved(n(6), n(6));
  l.radius = n(16);
  l.border = std::max(1, n(2));
  l.title_center = {l.card.center_x(), l.card.y + n(d.title_y)};
  for (int y : d.line_ys) l.line_centers.push_back({l.card.center_x(), l.card.y + n(y)});
  l.max_text_width = l.card.w - n(40);
  const int bw = n(210), bh = n(48), by = l.card.y + n(d.buttons_y);
  l.left_button = {l.card.x + n(35), by, bw, bh};
  l.right_button = {l.card.right() - n(35) - bw, by, bw, bh};
  return l;
}

inline BannerLayout solo_banner_layout(int width, int height, double s) {
  return banner_layout({540, 260, 42, {92, 132}, 180}, width, height, s);
}

// "Wiederholung ansehen", under a banner's card (nothing on the card moves):
// 240 x 40 at the card's scale, centred, its top 14 below the card's shadow.
inline Rect replay_button_below(const BannerLayout& l) {
  auto n = [c = l.card_scale](double v) { return scaled(v, c); };
  const int w = n(240), h = n(40);
  return {l.card.center_x() - w / 2, l.shadow.bottom() + n(14), w, h};
}

inline BannerLayout battle_banner_layout(int width, int height, double s) {
  return banner_layout({560, 260, 46, {102}, 175}, width, height, s);
}

// What a banner says: the title in its colour (also the border's) and the lines
// in TEXT_COLOR, in the order of BannerLayout::line_centers.
struct BannerContent {
  ColoredText title;
  std::vector<std::string> lines;
};

inline BannerContent solo_banner_content(int score, double height_blocks, int pieces) {
  return {{tr("Block heruntergefallen!"), DANGER_COLOR},
          {trf("Erreichte Turmhöhe: {height} Blöcke", {fixed(height_blocks, 1)}),
           trf("Punkte: {score}   |   Steine platziert: {pieces}", {std::to_string(score), std::to_string(pieces)})}};
}

inline BannerContent battle_banner_content(bool won, BattleMode mode, const std::string& opponent_name,
                                           double height_blocks) {
  std::string title = tr("VERLOREN!");
  if (won) title = mode == BattleMode::Race ? tr("ZIEL ERREICHT! GEWONNEN!") : tr("GEWONNEN!");
  return {{title, won ? SUCCESS_COLOR : DANGER_COLOR},
          {trf("Gegner: {name}  |  Deine Höhe: {height} Blöcke", {opponent_name, fixed(height_blocks, 1)})}};
}

// A card that asks the player to choose while the game is on screen: a title,
// one line and two buttons side by side (the left one keeps playing). It is
// centred and shrinks with the window like the result banners. Two cards use it:
// the pause card over a paused solo game (translucent, so the frozen tower shows
// through) and the question before a battle is left.
inline constexpr std::uint8_t PAUSE_CARD_ALPHA = 215;  // of 255
inline constexpr std::string_view PAUSE_TITLE = tr_noop("Pause");
inline constexpr std::string_view PAUSE_HINT = tr_noop("[ESC/P/START] Weiter");
inline constexpr std::string_view PAUSE_CONTINUE = tr_noop("Weiter");
inline constexpr std::string_view PAUSE_QUIT = tr_noop("Beenden");
inline constexpr std::string_view LEAVE_TITLE = tr_noop("Duell verlassen?");
inline constexpr std::string_view LEAVE_LINE = tr_noop("Wenn du jetzt gehst, gewinnt dein Gegner.");
inline constexpr std::string_view LEAVE_STAY = tr_noop("Weiterspielen");
inline constexpr std::string_view LEAVE_GO = tr_noop("Verlassen");

struct ChoiceCardLayout {
  Rect card;
  int radius = 0;
  int border = 0;
  int shadow = 0;  // offset right and down of the dialog look's shadow
  Point title_center;
  Point line_center;
  int max_text_width = 0;
  Rect left_button;   // keeps playing
  Rect right_button;  // leaves
};

inline ChoiceCardLayout choice_card_layout(int width, int height, double s) {
  const double c = banner_card_scale(width, height, s);
  auto n = [c](double v) { return scaled(v, c); };
  ChoiceCardLayout l;
  l.card = {0, 0, n(460), n(200)};
  l.card.x = floor_div(width - l.card.w, 2);
  l.card.y = floor_div(height - l.card.h, 2);
  l.radius = n(16);
  l.border = std::max(1, n(2));
  l.shadow = n(6);
  l.title_center = {l.card.center_x(), l.card.y + n(44)};
  l.line_center = {l.card.center_x(), l.card.y + n(88)};
  l.max_text_width = l.card.w - n(40);
  const int bw = n(190), bh = n(48), by = l.card.y + n(124);
  l.left_button = {l.card.x + n(30), by, bw, bh};
  l.right_button = {l.card.right() - n(30) - bw, by, bw, bh};
  return l;
}

}  // namespace wt::layout
