// Geometry of the lobby menu and the waiting room as pure functions of the
// window size (pixels) and the UI scale. Lengths are rounded down.
#pragma once

#include <SDL_rect.h>

namespace wt {

// The lobby menu: two tabs, the host controls, the join controls and the back
// button; and a third tab in the card's top right corner, beside the title, for a
// battle against the computer. That tab shows the strength where the host tab
// has the server name, the same mode, drop time and target controls, and its
// start button where the host tab's create button is. With a game server, a
// fourth tab in the top left corner mirrors it: quick match, with its mode where
// the host tab's is and its search button where the create button is. The tab
// for two players on this machine sits below the computer tab, in the bottom
// right corner beside the back button (the top corners have no room left); its
// second player's name takes the server name's place.
struct LobbyLayout {
  double c = 1.0;  // card scale
  SDL_Rect card{};
  int center_x = 0;
  int title_y = 0;   // centre of "Multiplayer Duell"
  int status_y = 0;  // centre of the status message
  int status_room = 0, status_line_gap = 0;  // its width, and the distance of its two lines when it wraps
  SDL_Rect host_tab{}, join_tab{};
  SDL_Rect server_name{}, mode{}, drop_time{}, target{}, minus{}, plus{}, maximum{}, create{};
  SDL_Rect room_code{}, paste{}, join{};
  SDL_Rect computer_tab{}, strength{};
  SDL_Rect quick_tab{};
  SDL_Rect couch_tab{}, second_player{};
  SDL_Rect back{};
};
LobbyLayout lobby_layout(int window_w, int window_h, double ui_scale);

// The waiting room: code box with its copy button, two player slots, the three
// settings and the cancel / ready row.
struct WaitingRoomLayout {
  double c = 1.0;
  SDL_Rect card{};
  int center_x = 0;
  int title_y = 0;  // centre of the server name
  SDL_Rect code_box{}, copy{};
  int share_icon = 0;           // side of the share icon
  int share_x = 0, code_text_x = 0;
  SDL_Rect slots[2]{};
  int slot_name_dy = 0, slot_ready_dy = 0, slot_text_dx = 0;
  int hint_x = 0, hint_y = 0;   // top-left of the settings hint
  SDL_Rect mode{}, target{}, drop_time{};
  SDL_Rect cancel{}, ready{};
  int status_y = 0;  // centre of the status line under the buttons
};
WaitingRoomLayout waiting_room_layout(int window_w, int window_h, double ui_scale);

// The quick match search: a small card with the title, the mode, the searching
// line with its waiting time, a line for the server's word and "Abbrechen".
struct QuickMatchLayout {
  double c = 1.0;
  SDL_Rect card{};
  int center_x = 0;
  int title_y = 0, mode_y = 0, searching_y = 0, notice_y = 0;  // text centres
  SDL_Rect cancel{};
};
QuickMatchLayout quick_match_layout(int window_w, int window_h, double ui_scale);

}  // namespace wt
