// Geometry of the menu screens and dialogs as pure functions of the window size
// (pixels) and the UI scale, so the numbers can be checked without a window.
// Every length is rounded down to whole pixels.
#pragma once

#include <SDL_rect.h>

#include <array>

#include "core/config.h"

namespace wt {

// Design length times a scale, rounded down (pixels).
int scaled(double design_length, double scale);

// Main menu: the header (title, subtitle, badge) above a column of five buttons.
struct MainMenuLayout {
  double m = 1.0;  // menu scale: the UI scale, shrunk for low windows
  int center_x = 0;
  int button_w = 0, button_h = 0, spacing = 0, header_h = 0;
  int block_top = 0;  // top of header plus buttons
  int start_y = 0;    // top of the first button
  int radius = 0;     // corner radius of the buttons
  std::array<SDL_Rect, 5> buttons{};
  int title_y = 0;     // centre of the title, before the wave
  int subtitle_y = 0;  // centre of the subtitle, before the wave
  int badge_top = 0, badge_h = 0;
  int footer_y = 0;  // centre of the footer line
};
MainMenuLayout main_menu_layout(int window_w, int window_h, double ui_scale);

// The sign-in card in either mode.
struct AuthLayout {
  double c = 1.0;  // card scale
  SDL_Rect card{};
  SDL_Rect user{}, password{}, confirm{}, submit{}, switch_button{};
  int title_y = 0, subtitle_y = 0, status_y = 0;  // centres of the text lines
  int status_second_y = 0;  // centre of the status's second line; 0 when the card has no room for it
  int status_room = 0;      // how wide a status line may be
};
AuthLayout auth_layout(bool register_mode, int window_w, int window_h, double ui_scale);

// The card under every menu screen: corner radius, shadow offset and border width;
// its shadow's colour.
inline constexpr Rgb MODAL_CARD_SHADOW{220, 230, 242};
struct ModalCardStyle {
  int radius = 0, shadow_offset = 0, border = 0;
};
ModalCardStyle modal_card_style(double ui_scale);

// The text prompt: one field and the "OK" / "Abbrechen" buttons.
struct InputDialogLayout {
  double c = 1.0;
  SDL_Rect card{}, field{}, ok{}, cancel{};
  int title_y = 0;  // centre of the title
};
InputDialogLayout input_dialog_layout(int window_w, int window_h, double ui_scale);

// The hold-to-confirm dialog.
struct ConfirmDialogLayout {
  double c = 1.0;
  SDL_Rect card{}, cancel{}, hold{};
  int icon_size = 0, icon_top = 0, title_top = 0, title_gap = 0;
  int question_y = 0, note_y = 0, hint_y = 0;  // centres of the three text lines
  int bar_h = 0;                               // height of the progress bar under the hold button
};
ConfirmDialogLayout confirm_dialog_layout(int window_w, int window_h, double ui_scale);

// The leaderboard card with its six columns and up to ten rows.
struct LeaderboardLayout {
  double c = 1.0;
  SDL_Rect card{}, close{};
  int title_y = 0;     // centre of the title
  int header_top = 0;  // top of the header row
  std::array<int, 6> column_x{};  // left edges of Platz, Spieler, Modus, Höhe, Punkte, Datum
  int divider_left = 0, divider_right = 0, divider_y = 0, divider_w = 0;
  int small_drop = 0;  // the small-font columns sit this much lower than their row
  int empty_text_y = 0;
  int row_top(int index) const;  // index 0 .. 9: 44·c below the header, then every 38·c
  // "Wiederholung ansehen" of a row that has a replay on this machine: a play
  // icon right of the date, 26·c square, 388·c right of the centre; the hint
  // line under the tenth row.
  SDL_Rect replay_button(int index) const;
  int replay_hint_y = 0;
  // The tabs "Solo" and "Duell-Wertung", left and right of the close button
  // on its row: 250·c wide, 25·c apart from it.
  SDL_Rect solo_tab{}, ratings_tab{};
};
LeaderboardLayout leaderboard_layout(int window_w, int window_h, double ui_scale);

}  // namespace wt
