/*
 * Computes the rectangles and text positions of the menu screens from window size and UI scale,
 * without drawing. Each screen function first derives its own scale from the window height, then
 * places the card or button block, and measures the rest from its top edge and the centre line.
 * Minimum sizes keep buttons and fields usable at small scales, so parts do not shrink in strict
 * proportion.
 */
#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace wt {

int scaled(double design_length, double scale) {
  // The tiny nudge keeps an exact product such as 550 · (470 / 550) from losing a
  // pixel to binary rounding.
  return static_cast<int>(std::floor(design_length * scale + 1e-9));
}

namespace {

// Card scale: the UI scale, shrunk so a card of design_height fits the window
// (less margin), but never below floor.
double card_scale(double ui_scale, int window_h, int margin, double design_height, double floor) {
  // With a 600 pixel window, margin 30 and design height 720 the result is 570 / 720 = 0.79 at UI
  // scale 1. The floor limits only the shrinking by height: a UI scale of 0.6 passes through a
  // floor of 0.75 unchanged.
  return std::min(ui_scale, std::max(floor, (window_h - margin) / design_height));
}

// A card of w × h centred horizontally, its top centred vertically but at least 15.
SDL_Rect centred_card(int window_w, int window_h, int w, int h) {
  // A card too tall for the window runs over the bottom edge, not the top: 412 pixels in a window
  // of 400 start at 15, not at -6.
  return {(window_w - w) / 2, std::max(15, (window_h - h) / 2), w, h};
}

SDL_Rect centred_row(int center_x, int top, int w, int h) { return {center_x - w / 2, top, w, h}; }

// Two buttons side by side, `gap` pixels left and right of the centre line.
std::pair<SDL_Rect, SDL_Rect> button_pair(int center_x, int top, int w, int h, int gap) {
  // The gap counts on each side, so the buttons stand 2 · gap apart.
  return {{center_x - gap - w, top, w, h}, {center_x + gap, top, w, h}};
}

}  // namespace

// At UI scale 1 and height 800, m is 1 and the block is 170 + 4 · 70 + 56 = 506 high. It starts at
// 147, the first button at 317, and the last one ends at 653.
MainMenuLayout main_menu_layout(int window_w, int window_h, double ui_scale) {
  MainMenuLayout l;
  const double m = card_scale(ui_scale, window_h, 30, 720.0, 0.68);
  l.m = m;
  l.center_x = window_w / 2;
  l.button_w = static_cast<int>(std::floor(std::min(440.0 * m, window_w - 40.0 * m)));
  l.button_h = std::max(38, scaled(56, m));
  // The button height has a minimum, so the spacing needs one as well. At m = 0.5 buttons are 38
  // high while 70 · m is only 35; the step becomes 46 and they do not overlap.
  l.spacing = std::max(l.button_h + 8, scaled(70, m));
  l.header_h = scaled(170, m);
  const int block = l.header_h + 4 * l.spacing + l.button_h;
  l.block_top = std::max(15, (window_h - block) / 2);
  l.start_y = l.block_top + l.header_h;
  l.radius = std::max(8, scaled(14, m));
  for (int i = 0; i < 5; ++i) {
    l.buttons[static_cast<std::size_t>(i)] = centred_row(l.center_x, l.start_y + i * l.spacing, l.button_w, l.button_h);
  }
  l.title_y = l.start_y - scaled(135, m);
  l.subtitle_y = l.start_y - scaled(85, m);
  l.badge_top = l.start_y - scaled(46, m);
  l.badge_h = std::max(30, scaled(38, m));
  l.footer_y = window_h - scaled(25, ui_scale);
  return l;
}

AuthLayout auth_layout(bool register_mode, int window_w, int window_h, double ui_scale) {
  AuthLayout l;
  const double base = register_mode ? 550.0 : 470.0;
  const double c = card_scale(ui_scale, window_h, 30, base, 0.75);
  l.c = c;
  l.card = centred_card(window_w, window_h, scaled(520, c), scaled(base, c));
  const int cx = window_w / 2;
  const int top = l.card.y;
  const int w = scaled(430, c);
  const int field_h = std::max(34, scaled(46, c));
  l.user = centred_row(cx, top + scaled(register_mode ? 130 : 145, c), w, field_h);
  l.password = centred_row(cx, top + scaled(register_mode ? 205 : 225, c), w, field_h);
  // Filled in both modes, but in sign-in mode it overlaps the submit button (280 to 326 against
  // 300 at scale 1), so it has a meaning only when registering.
  l.confirm = centred_row(cx, top + scaled(280, c), w, field_h);
  l.submit = centred_row(cx, top + scaled(register_mode ? 355 : 300, c), w, std::max(36, scaled(50, c)));
  l.switch_button = centred_row(cx, top + scaled(register_mode ? 418 : 365, c), w, std::max(32, scaled(44, c)));
  // Title and subtitle follow the UI scale itself, not the card scale.
  l.title_y = top + scaled(40, ui_scale);
  l.subtitle_y = top + scaled(74, ui_scale);
  const int switch_bottom = l.switch_button.y + l.switch_button.h;
  // Held inside the card, because these distances follow the UI scale while the card may have
  // shrunk further.
  l.status_y = std::min(switch_bottom + scaled(20, ui_scale), top + l.card.h - scaled(18, ui_scale));
  const int second = l.status_y + scaled(20, ui_scale);
  // Sign-in at UI scale 1 and card scale 0.75: the card is 352 high, the status sits at 326, and a
  // second line at 346 would pass the limit of 338, so the field stays 0.
  if (second <= top + l.card.h - scaled(14, ui_scale)) l.status_second_y = second;
  l.status_room = l.card.w - 2 * l.card.w / 20;
  return l;
}

ModalCardStyle modal_card_style(double ui_scale) {
  // The border keeps at least one pixel; the shadow offset has no minimum.
  return {std::max(8, scaled(16, ui_scale)), scaled(6, ui_scale), std::max(1, scaled(2, ui_scale))};
}

InputDialogLayout input_dialog_layout(int window_w, int window_h, double ui_scale) {
  InputDialogLayout l;
  const double c = card_scale(ui_scale, window_h, 30, 220.0, 0.75);
  l.c = c;
  l.card = centred_card(window_w, window_h, scaled(400, c), scaled(220, c));
  const int cx = window_w / 2;
  const int top = l.card.y;
  l.field = centred_row(cx, top + scaled(75, c), scaled(340, c), std::max(34, scaled(44, c)));
  // Both buttons come from one call, so they share top, size and distance from the centre.
  std::tie(l.ok, l.cancel) =
      button_pair(cx, top + scaled(145, c), scaled(130, c), std::max(34, scaled(42, c)), scaled(10, c));
  l.title_y = top + scaled(38, c);
  return l;
}

ConfirmDialogLayout confirm_dialog_layout(int window_w, int window_h, double ui_scale) {
  ConfirmDialogLayout l;
  const double c = card_scale(ui_scale, window_h, 30, 270.0, 0.75);
  l.c = c;
  l.card = centred_card(window_w, window_h, scaled(540, c), scaled(270, c));
  const int cx = window_w / 2;
  const int top = l.card.y;
  std::tie(l.cancel, l.hold) =
      button_pair(cx, top + scaled(195, c), scaled(220, c), std::max(36, scaled(48, c)), scaled(12, c));
  l.icon_size = std::max(18, scaled(24, c));
  l.icon_top = top + scaled(28, c);
  l.title_top = top + scaled(24, c);
  l.title_gap = scaled(10, c);
  l.question_y = top + scaled(82, c);
  l.note_y = top + scaled(116, c);
  l.hint_y = top + scaled(152, c);
  l.bar_h = std::max(3, scaled(5, c));
  return l;
}

LeaderboardLayout leaderboard_layout(int window_w, int window_h, double ui_scale) {
  LeaderboardLayout l;
  const double c = card_scale(ui_scale, window_h, 40, 640.0, 0.75);
  l.c = c;
  l.card = centred_card(window_w, window_h, scaled(840, c), scaled(640, c));
  const int cx = window_w / 2;
  const int top = l.card.y;
  const int close_h = std::max(36, scaled(50, c));
  // In a window of 400 at UI scale 1 the card is 480 high and leaves the window. The window-based
  // limit then puts the button at 352 instead of 447, where it can still be clicked.
  const int close_top = std::min(window_h - scaled(65, c), top + l.card.h - scaled(65, c));
  l.close = centred_row(cx, close_top, scaled(220, c), close_h);
  l.title_y = top + scaled(50, c);
  l.header_top = top + scaled(110, c);
  constexpr std::array<int, 6> offsets{-370, -260, -70, 70, 180, 290};
  // Offsets left of the centre are negative and floor moves them further left: -370 at 0.75 gives
  // -278.
  for (std::size_t i = 0; i < offsets.size(); ++i) l.column_x[i] = cx + scaled(offsets[i], c);
  l.divider_left = cx - scaled(390, c);
  l.divider_right = cx + scaled(390, c);
  l.divider_y = l.header_top + scaled(32, c);
  l.divider_w = std::max(1, scaled(2, c));
  l.small_drop = scaled(2, c);
  // row_top() reads c and header_top, so both must be set before this point.
  l.empty_text_y = l.row_top(0) + scaled(60, c);
  l.replay_hint_y = l.row_top(9) + scaled(52, c);
  const int tab_w = scaled(250, c);
  const int gap = scaled(25, c);
  // The tabs copy the close button's row and height, so they follow it when it is moved up in a
  // low window.
  l.solo_tab = {l.close.x - gap - tab_w, l.close.y, tab_w, l.close.h};
  l.ratings_tab = {l.close.x + l.close.w + gap, l.close.y, tab_w, l.close.h};
  return l;
}

SDL_Rect LeaderboardLayout::replay_button(int index) const {
  const int side = std::max(18, scaled(26, c));
  return {card.x + card.w / 2 + scaled(388, c), row_top(index) - scaled(1, c), side, side};
}

// Scales the whole distance at once, so rounding does not add up over the rows: at 0.75 row 3 lies
// 118 below the header, where 33 + 3 · 28 would give 117.
int LeaderboardLayout::row_top(int index) const { return header_top + scaled(44 + 38 * index, c); }

}  // namespace wt
