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
  return {{"Block heruntergefallen!", DANGER_COLOR},
          {"Erreichte Turmhöhe: " + fixed(height_blocks, 1) + " Blöcke",
           "Punkte: " + std::to_string(score) + "   |   Steine platziert: " + std::to_string(pieces)}};
}

inline BannerContent battle_banner_content(bool won, BattleMode mode, const std::string& opponent_name,
                                           double height_blocks) {
  std::string title = "VERLOREN!";
  if (won) title = mode == BattleMode::Race ? "ZIEL ERREICHT! GEWONNEN!" : "GEWONNEN!";
  return {{title, won ? SUCCESS_COLOR : DANGER_COLOR},
          {"Gegner: " + opponent_name + "  |  Deine Höhe: " + fixed(height_blocks, 1) + " Blöcke"}};
}

// The pause card over a paused solo game: centred, translucent, shrinking with the
// window like the result banners. It covers the scene only, so nothing moves.
inline constexpr std::uint8_t PAUSE_CARD_ALPHA = 215;  // of 255: the frozen tower shows through
inline constexpr std::string_view PAUSE_TITLE = "Pause";
inline constexpr std::string_view PAUSE_HINT = "[P/START] Weiter  |  [ESC] Hauptmenü";

struct PauseCardLayout {
  Rect card;
  int radius = 0;
  int border = 0;
  Point title_center;
  Point hint_center;
  int max_text_width = 0;
};

inline PauseCardLayout pause_card_layout(int width, int height, double s) {
  const double c = banner_card_scale(width, height, s);
  auto n = [c](double v) { return scaled(v, c); };
  PauseCardLayout l;
  l.card = {0, 0, n(440), n(150)};
  l.card.x = floor_div(width - l.card.w, 2);
  l.card.y = floor_div(height - l.card.h, 2);
  l.radius = n(16);
  l.border = std::max(1, n(2));
  l.title_center = {l.card.center_x(), l.card.y + n(52)};
  l.hint_center = {l.card.center_x(), l.card.y + n(106)};
  l.max_text_width = l.card.w - n(40);
  return l;
}

}  // namespace wt::layout
