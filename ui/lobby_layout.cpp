/*
 * Computes the rectangles and text positions of the lobby, the waiting room and the quick match
 * screen from the window size and a scale. Each function picks a card scale, centres a card of
 * fixed design size and places everything relative to the card's top and the window's middle.
 * Nothing is stored between calls, so callers ask again after a resize.
 */
#include "ui/lobby_layout.h"

#include <algorithm>

namespace wt {
namespace {

// Drops the fraction: 46 design pixels at scale 0.75 are 34.5 and become 34.
int down(double v) { return static_cast<int>(v); }

// The card of both screens: width x height design pixels at card scale c,
// centred horizontally, its top at least 15 pixels down.
SDL_Rect centred_card(int window_w, int window_h, double c, int width, int height) {
  const int w = down(width * c), h = down(height * c);
  return {(window_w - w) / 2, std::max(15, (window_h - h) / 2), w, h};
}

}  // namespace

LobbyLayout lobby_layout(int window_w, int window_h, double s) {
  LobbyLayout l;
  // The requested scale is capped by what fits the window height with 15 pixels free above and
  // below. A height of 600 gives 570 / 570 = 1.0, so s = 1.5 is cut to 1.0. The height never
  // forces the scale below 0.75, but a smaller s still does.
  const double c = l.c = std::min(s, std::max(0.75, (window_h - 30) / 570.0));
  auto n = [c](double v) { return down(v * c); };
  l.card = centred_card(window_w, window_h, c, 620, 570);
  const int x = l.center_x = window_w / 2;
  const int t = l.card.y;
  const int w = n(275), tab_h = std::max(34, n(44)), g = n(10), f = std::max(34, n(46));
  // Two columns and the gap between them, 560 at scale 1. Full-width rows use it to line up with
  // the paired buttons.
  const int full = 2 * w + g;
  l.title_y = t + n(36);
  l.status_y = t + n(455);
  l.status_room = l.card.w - 2 * n(30);
  l.status_line_gap = n(22);
  l.host_tab = {x - w - g / 2, t + n(70), w, tab_h};
  l.join_tab = {x + g / 2, t + n(70), w, tab_h};
  l.server_name = {x - full / 2, t + n(148), full, f};
  l.mode = {x - w - g / 2, t + n(224), w, f};
  l.drop_time = {x + g / 2, t + n(224), w, f};
  l.target = {x - full / 2, t + n(300), n(260), f};
  l.minus = {l.target.x + l.target.w + n(8), t + n(300), n(50), f};
  l.plus = {l.minus.x + l.minus.w + n(8), t + n(300), n(50), f};
  // Takes what is left of the row: at scale 1 that is 560 - 260 - 100 - 24 = 176, where 24 stands
  // for the three gaps of 8.
  l.maximum = {l.plus.x + l.plus.w + n(8), t + n(300), std::max(100, full - n(260) - 2 * n(50) - n(24)), f};
  l.create = {x - full / 2, t + n(375), full, std::max(38, n(50))};
  const int code_h = std::max(36, n(48));
  l.room_code = {x - full / 2, t + n(160), full - n(150) - n(10), code_h};
  l.paste = {l.room_code.x + l.room_code.w + n(10), t + n(160), n(150), code_h};
  l.join = {x - full / 2, t + n(245), full, std::max(40, n(52))};
  l.back = {x - n(140), t + n(495), n(280), std::max(34, n(46))};
  const int computer_w = n(140);
  l.computer_tab = {l.card.x + l.card.w - n(16) - computer_w, t + n(14), computer_w, tab_h};
  // Shares the first row with the server name, as only one of them is shown at a time.
  l.strength = l.server_name;
  l.quick_tab = {l.card.x + n(16), t + n(14), computer_w, tab_h};
  // Below the computer tab in the opposite corner of the card, centred on the height of the back
  // button.
  l.couch_tab = {l.computer_tab.x, l.back.y + (l.back.h - tab_h) / 2, computer_w, tab_h};
  l.second_player = l.server_name;
  return l;
}

WaitingRoomLayout waiting_room_layout(int window_w, int window_h, double s) {
  WaitingRoomLayout l;
  const double c = l.c = std::min(s, std::max(0.75, (window_h - 30) / 500.0));
  auto n = [c](double v) { return down(v * c); };
  l.card = centred_card(window_w, window_h, c, 600, 500);
  const int x = l.center_x = window_w / 2;
  const int t = l.card.y;
  const int k = n(540);
  l.title_y = t + n(35);
  l.code_box = {x - k / 2, t + n(68), k, std::max(36, n(48))};
  const int copy = std::max(28, n(36));
  l.copy = {l.code_box.x + l.code_box.w - n(6) - copy, l.code_box.y + (l.code_box.h - copy) / 2, copy, copy};
  l.share_icon = std::max(16, n(22));
  l.share_x = l.code_box.x + n(12);
  l.code_text_x = l.code_box.x + n(44);
  // At scale 1 the slots start at 126 and 188 and are 54 high, leaving 8 between them.
  for (int i = 0; i < 2; ++i) l.slots[i] = {x - k / 2, t + n(126) + i * n(62), k, std::max(42, n(54))};
  l.slot_text_dx = n(16);
  l.slot_name_dy = n(7);
  l.slot_ready_dy = n(30);
  l.hint_x = x - k / 2;
  l.hint_y = t + n(258);
  // Two halves with 10 between them: (540 - 10) / 2 = 265 at scale 1.
  const int half = (k - n(10)) / 2, button_h = std::max(34, n(44));
  l.mode = {x - k / 2, t + n(280), half, button_h};
  l.target = {x + n(5), t + n(280), half, button_h};
  l.drop_time = {x - k / 2, t + n(332), k, button_h};
  const int row_h = std::max(38, n(48));
  l.cancel = {x - k / 2, t + n(395), half, row_h};
  l.ready = {x + n(5), t + n(395), half, row_h};
  l.status_y = t + n(470);
  return l;
}

QuickMatchLayout quick_match_layout(int window_w, int window_h, double s) {
  QuickMatchLayout l;
  // The same rule as for the lobby, with this card's height of 300.
  const double c = l.c = std::min(s, std::max(0.75, (window_h - 30) / 300.0));
  auto n = [c](double v) { return down(v * c); };
  l.card = centred_card(window_w, window_h, c, 520, 300);
  const int x = l.center_x = window_w / 2;
  const int t = l.card.y;
  l.title_y = t + n(40);
  l.mode_y = t + n(88);
  l.searching_y = t + n(136);
  l.notice_y = t + n(180);
  const int w = n(240);
  l.cancel = {x - w / 2, t + n(222), w, std::max(34, n(46))};
  return l;
}

}  // namespace wt
