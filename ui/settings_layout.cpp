/*
 * Turns the window size and UI scale into the rectangles of the settings card and its four tabs,
 * drawing nothing and keeping no state. settings_layout() fixes the card scale, the card and its
 * inner column first; the tab functions then place their boxes from these and the controls
 * relative to their box. Offsets are design pixels passed through scaled(), while many controls
 * also have a minimum size in real pixels. Several rows anchor their last item to the right edge,
 * so pixels lost in integer division end up in a gap.
 */
#include "ui/settings_layout.h"

#include <algorithm>

#include "ui/layout.h"

namespace wt {
namespace {

// Design height of the card; the card shrinks to fit windows lower than this
// plus a 40-pixel margin, down to a card scale of 0.7.
constexpr double CARD_W = 640.0;
constexpr double CARD_H = 580.0;

// The first pixel past the rectangle, so adding a gap to it gives the next control's left edge.
int right(const SDL_Rect& r) { return r.x + r.w; }

// The card's boxes all span the inner width; top and height in design pixels.
SDL_Rect box(const SettingsLayout& l, double top, double height) {
  return {l.inner_left, l.card.y + scaled(top, l.c), l.inner_width, scaled(height, l.c)};
}

// Three equal columns inside a box: 16·c from its left edge, 8·c apart, the
// last one 16·c inside its right edge.
std::array<int, 3> three_columns(const SDL_Rect& b, int column_w, double c) {
  // With c = 1 and a box 580 wide, columns of 177 start at 16, 201 and 387. The last is measured
  // from the right edge, so the second gap is 9 pixels instead of 8 and the margin stays exact.
  const int first = b.x + scaled(16, c);
  return {first, first + column_w + scaled(8, c), right(b) - scaled(16, c) - column_w};
}

// Shared by the effects and music boxes: everything is measured from the box's top, and the music
// box is taller to leave room for its track row. The bar fills the space between the two buttons:
// with c = 1 and a box 580 wide they stand at 185 to 221 and from 524, so the bar runs from 231 to
// 514.
VolumeRowLayout volume_row(const SettingsLayout& l, SDL_Rect b) {
  const double c = l.c;
  VolumeRowLayout row;
  row.box = b;
  row.toggle = {right(b) - scaled(120, c), b.y + scaled(10, c), scaled(105, c), std::max(26, scaled(34, c))};
  const int q = std::max(26, scaled(36, c));
  row.quieter = {b.x + scaled(185, c), b.y + scaled(51, c), q, q};
  row.louder = {right(b) - scaled(56, c), b.y + scaled(51, c), q, q};
  const int bar_left = right(row.quieter) + scaled(10, c);
  const int bar_right = row.louder.x - scaled(10, c);
  row.bar = {bar_left, b.y + scaled(60, c), std::max(50, bar_right - bar_left), std::max(6, scaled(10, c))};
  return row;
}

ProfileTabLayout profile_tab(const SettingsLayout& l) {
  const double c = l.c;
  ProfileTabLayout p;
  // Down the card in design pixels: account 74 to 249, statistics 261 to 391, sign-out from 402,
  // uninstall from 454 to 486, just above the feedback line at 495.
  p.account_box = box(l, 74, 175);
  p.stats_box = box(l, 261, 130);
  const SDL_Rect& a = p.account_box;
  p.edit_name = {right(a) - scaled(115, c), a.y + scaled(10, c), scaled(100, c), std::max(28, scaled(36, c))};
  const int row_h = std::max(30, scaled(38, c));
  p.password_visibility = {a.x + scaled(48, c), a.y + scaled(115, c), scaled(130, c), row_h};
  p.edit_password = {a.x + scaled(190, c), a.y + scaled(115, c), scaled(110, c), row_h};
  p.sign_out = {l.inner_left, l.card.y + scaled(402, c), l.inner_width, std::max(34, scaled(42, c))};
  const int uninstall_w = std::min(scaled(240, c), l.inner_width);
  p.uninstall = {l.inner_left + (l.inner_width - uninstall_w) / 2, l.card.y + scaled(454, c), uninstall_w,
                 std::max(26, scaled(32, c))};
  const SDL_Rect& st = p.stats_box;
  const int language_w = scaled(100, c);
  // Built from right to left, so the second button must be placed first. With c = 1 in a box 580
  // wide they start at 464 and 356, which makes the ghost control below 564 - 356 = 208 wide.
  p.languages[1] = {right(st) - scaled(16, c) - language_w, st.y + scaled(44, c), language_w, row_h};
  p.languages[0] = {p.languages[1].x - scaled(8, c) - language_w, p.languages[1].y, language_w, row_h};
  p.language_caption = {p.languages[0].x, st.y + scaled(16, c)};
  // Under the language buttons, as wide as the two: the statistics end before both.
  p.ghost = {p.languages[0].x, st.y + scaled(88, c), right(p.languages[1]) - p.languages[0].x,
             std::max(28, scaled(36, c))};
  return p;
}

SoundTabLayout sound_tab(const SettingsLayout& l) {
  const double c = l.c;
  SoundTabLayout s;
  s.effects = volume_row(l, box(l, 74, 112));
  s.tests_box = box(l, 198, 94);
  s.music = volume_row(l, box(l, 304, 160));

  const SDL_Rect& t = s.tests_box;
  // 56 is two margins of 20 plus two gaps of 8. At c = 1 the width is (580 - 56) / 3 = 174, and
  // the 2 pixels left over widen the gap before the last button to 10.
  const int test_w = (l.inner_width - scaled(56, c)) / 3;
  const int test_h = std::max(30, scaled(38, c));
  const int test_top = t.y + scaled(42, c);
  s.test_buttons[0] = {t.x + scaled(20, c), test_top, test_w, test_h};
  s.test_buttons[1] = {right(s.test_buttons[0]) + scaled(8, c), test_top, test_w, test_h};
  s.test_buttons[2] = {right(t) - scaled(20, c) - test_w, test_top, test_w, test_h};

  const SDL_Rect& m = s.music.box;
  const int track_w = std::max(36, scaled(48, c));
  // Takes the volume buttons' height, so s.music must already be filled in.
  const int track_h = s.music.quieter.h;
  const int track_top = m.y + scaled(105, c);
  s.prev_track = {m.x + scaled(20, c), track_top, track_w, track_h};
  s.next_track = {right(m) - scaled(20, c) - track_w, track_top, track_w, track_h};
  const int pill_left = right(s.prev_track) + scaled(8, c);
  const int pill_right = s.next_track.x - scaled(8, c);
  // The pill takes what the two track buttons leave; the minimum keeps its width from becoming
  // zero or negative on a narrow card.
  s.track_pill = {pill_left, track_top, std::max(60, pill_right - pill_left), track_h};
  return s;
}

DisplayTabLayout display_tab(const SettingsLayout& l) {
  const double c = l.c;
  DisplayTabLayout d;
  d.fullscreen_box = box(l, 70, 76);
  d.scale_box = box(l, 154, 172);
  d.window_box = box(l, 334, 144);

  const SDL_Rect& f = d.fullscreen_box;
  d.fullscreen = {right(f) - scaled(170, c), f.y + scaled(16, c), scaled(155, c), std::max(32, scaled(44, c))};

  // 48 is two margins of 16 plus two gaps of 8. The scale and window presets share this width, so
  // their columns line up.
  const int third = (l.inner_width - scaled(48, c)) / 3;
  const auto scale_cols = three_columns(d.scale_box, third, c);
  const int preset_h = std::max(30, scaled(38, c));
  for (std::size_t i = 0; i < 6; ++i) {
    // Six presets fill two rows of three: index 4 lands in the middle column of the row at 116.
    const int top = d.scale_box.y + scaled(i < 3 ? 70 : 116, c);
    d.scale_presets[i] = {scale_cols[i % 3], top, third, preset_h};
  }

  const SDL_Rect& w = d.window_box;
  const auto window_cols = three_columns(w, third, c);
  const int window_h = std::max(28, scaled(36, c));
  for (std::size_t i = 0; i < 3; ++i) {
    d.window_presets[i] = {window_cols[i], w.y + scaled(58, c), third, window_h};
  }
  // The last two window presets share a row as halves: 40 is two margins of 16 and one gap of 8,
  // giving 270 each at c = 1.
  const int half = (l.inner_width - scaled(40, c)) / 2;
  const int second_row = w.y + scaled(98, c);
  d.window_presets[3] = {window_cols[0], second_row, half, window_h};
  d.window_presets[4] = {right(w) - scaled(16, c) - half, second_row, half, window_h};
  return d;
}

// Below the tab row, in the same band as the display tab's boxes (70 to 478).
ControlsTabLayout controls_tab(const SettingsLayout& l) {
  const double c = l.c;
  ControlsTabLayout t;
  t.keys_box = box(l, 70, 312);
  t.look_box = box(l, 392, 86);

  const SDL_Rect& k = t.keys_box;
  const int head_h = std::max(28, scaled(34, c));
  const int device_w = scaled(130, c);
  t.devices[0] = {k.x + scaled(16, c), k.y + scaled(12, c), device_w, head_h};
  t.devices[1] = {right(t.devices[0]) + scaled(8, c), t.devices[0].y, device_w, head_h};
  const int restore_w = scaled(230, c);
  t.restore = {right(k) - scaled(16, c) - restore_w, t.devices[0].y, restore_w, head_h};

  // Three slots from 170·c into the box to 16·c inside its right edge, 8·c apart.
  const int slots_left = k.x + scaled(170, c);
  // The 3 and the two gaps are written out rather than derived from BINDING_SLOTS, so changing
  // that constant means changing this line too. At c = 1 the width is (580 - 16 - 170 - 16) / 3 =
  // 126.
  const int slot_w = (right(k) - scaled(16, c) - slots_left - 2 * scaled(8, c)) / 3;
  const int slot_h = std::max(24, scaled(34, c));
  for (std::size_t row = 0; row < PLAY_ACTION_COUNT; ++row) {
    // Rows are 41 apart and normally 34 high. The box of 312 holds rows 0 to 5, the last ending at
    // 58 + 205 + 34 = 297; a further row would run past it.
    const int top = k.y + scaled(58 + 41.0 * static_cast<double>(row), c);
    t.row_center_y[row] = top + slot_h / 2;
    for (std::size_t slot = 0; slot < BINDING_SLOTS; ++slot) {
      t.slots[row][slot] = {slots_left + static_cast<int>(slot) * (slot_w + scaled(8, c)), top, slot_w, slot_h};
    }
  }

  const SDL_Rect& v = t.look_box;
  const int switch_h = std::max(26, scaled(32, c));
  t.color_blind = {right(v) - scaled(120, c), v.y + scaled(8, c), scaled(105, c), switch_h};
  t.reduce_motion = {t.color_blind.x, v.y + scaled(46, c), t.color_blind.w, switch_h};
  return t;
}

}  // namespace

BoxPoint SettingsLayout::in_box(const SDL_Rect& b, double dx, double dy) const {
  // Uses the same scale as the boxes, so text placed by design offsets keeps its place beside the
  // controls.
  return {b.x + scaled(dx, c), b.y + scaled(dy, c)};
}

SettingsLayout settings_layout(int window_w, int window_h, double ui_scale) {
  SettingsLayout l;
  // The 0.7 floor applies to the window's factor only, so a smaller ui_scale still wins. A window
  // 720 high allows 680 / 580 = 1.17, which caps a ui_scale of 1.5; one 400 high would give 0.62
  // and is raised to 0.7.
  const double c = std::min(ui_scale, std::max(0.7, (window_h - 40) / CARD_H));
  l.c = c;
  l.center_x = window_w / 2;
  const int card_w = scaled(CARD_W, c);
  const int card_h = scaled(CARD_H, c);
  // The top never goes above 15, so a card too tall for the window overflows at the bottom and its
  // tabs stay visible.
  l.card = {(window_w - card_w) / 2, std::max(15, (window_h - card_h) / 2), card_w, card_h};
  l.inner_left = l.card.x + scaled(30, c);
  l.inner_width = card_w - scaled(60, c);

  // 24 stands for the three gaps of 8 between four tabs: at c = 1 each is (580 - 24) / 4 = 139
  // wide and the last ends exactly at the inner edge.
  const int tab_w = (l.inner_width - scaled(24, c)) / 4;
  const int tab_h = std::max(34, scaled(42, c));
  for (int i = 0; i < 4; ++i) {
    l.tabs[static_cast<std::size_t>(i)] = {l.inner_left + i * (tab_w + scaled(8, c)), l.card.y + scaled(18, c),
                                           tab_w, tab_h};
  }
  const int close_w = scaled(240, c);
  l.close = {l.center_x - close_w / 2, l.card.y + scaled(520, c), close_w, std::max(34, scaled(44, c))};
  l.feedback_y = l.card.y + scaled(495, c);
  l.box_radius = std::max(6, scaled(12, c));
  l.box_icon = std::max(16, scaled(22, c));

  // These calls read c, card, inner_left and inner_width from l, so they must follow the
  // assignments above.
  l.profile = profile_tab(l);
  l.sound = sound_tab(l);
  l.display = display_tab(l);
  l.controls = controls_tab(l);
  return l;
}

}  // namespace wt
