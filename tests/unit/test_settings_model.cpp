// Settings screen without a window: geometry at two card scales, the profile's
// texts, the volume steps and percentages, the track pill and the display captions.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "display/display_manager.h"
#include "ui/settings_layout.h"
#include "ui/settings_model.h"
#include "support/test_helpers.h"

namespace wt {
namespace {

// The first column past the rectangle, so two neighbours with right(a) == b.x touch without
// overlapping.
int right(const SDL_Rect& r) { return r.x + r.w; }
using test::bottom;

// Shared edges count as inside, because the right and bottom edges are exclusive.
bool inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && right(inner) <= right(outer) && bottom(inner) <= bottom(outer);
}

// SDL_Rect has no operator==, so the fields are compared one by one and a failure names the value
// that is off. The failure is reported at the line in this helper, so the expected number is the
// clue to the call.
void expect_rect(const SDL_Rect& r, int x, int y, int w, int h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.w, w);
  EXPECT_EQ(r.h, h);
}

// ---- layout --------------------------------------------------------------------

TEST(SettingsLayout, DesignWindowAtCardScaleOne) {
  const auto l = settings_layout(1280, 860, 1.0);
  EXPECT_DOUBLE_EQ(l.c, 1.0);
  // The 640 x 580 card is centred: (1280 - 640) / 2 = 320 and (860 - 580) / 2 = 140. Its content
  // starts 30 pixels in from both sides, which leaves a width of 580.
  expect_rect(l.card, 320, 140, 640, 580);
  EXPECT_EQ(l.inner_left, 350);
  EXPECT_EQ(l.inner_width, 580);
  // Four tabs of 139 and three gaps of 8 fill the 580 pixels exactly, so the second tab starts at
  // 350 + 139 + 8 = 497.
  expect_rect(l.tabs[0], 350, 158, 139, 42);
  expect_rect(l.tabs[1], 497, 158, 139, 42);
  expect_rect(l.tabs[2], 644, 158, 139, 42);
  expect_rect(l.tabs[3], 791, 158, 139, 42);
  expect_rect(l.close, 520, 660, 240, 44);
  EXPECT_EQ(l.feedback_y, 635);
  EXPECT_EQ(l.box_radius, 12);
  EXPECT_EQ(l.box_icon, 22);

  const auto& p = l.profile;
  expect_rect(p.account_box, 350, 214, 580, 175);
  expect_rect(p.stats_box, 350, 401, 580, 130);
  expect_rect(p.edit_name, 815, 224, 100, 36);
  expect_rect(p.password_visibility, 398, 329, 130, 38);
  expect_rect(p.edit_password, 540, 329, 110, 38);
  expect_rect(p.sign_out, 350, 542, 580, 42);
  expect_rect(p.uninstall, 520, 594, 240, 32);

  const auto& s = l.sound;
  expect_rect(s.effects.box, 350, 214, 580, 112);
  expect_rect(s.effects.toggle, 810, 224, 105, 34);
  expect_rect(s.effects.quieter, 535, 265, 36, 36);
  expect_rect(s.effects.louder, 874, 265, 36, 36);
  // The bar takes the room between the two buttons less 10 pixels on both sides: from 535 + 36 +
  // 10 = 581 to 874 - 10 = 864.
  expect_rect(s.effects.bar, 581, 274, 283, 10);
  expect_rect(s.tests_box, 350, 338, 580, 94);
  expect_rect(s.test_buttons[0], 370, 380, 174, 38);
  expect_rect(s.test_buttons[1], 552, 380, 174, 38);
  // The gap before this button is 10 pixels against 8 before the second, and its right edge at 910
  // lines up with those of the louder and next-track buttons.
  expect_rect(s.test_buttons[2], 736, 380, 174, 38);
  expect_rect(s.music.box, 350, 444, 580, 160);
  expect_rect(s.music.quieter, 535, 495, 36, 36);
  expect_rect(s.prev_track, 370, 549, 48, 36);
  expect_rect(s.next_track, 862, 549, 48, 36);
  // The pill fills the space between the track buttons with 8 pixels on both sides: 370 + 48 + 8 =
  // 426 to 862 - 8 = 854.
  expect_rect(s.track_pill, 426, 549, 428, 36);

  const auto& d = l.display;
  expect_rect(d.fullscreen_box, 350, 210, 580, 76);
  expect_rect(d.fullscreen, 760, 226, 155, 44);
  // Three columns with gaps of 8 share 548 pixels, so a column is 177.33 wide and the columns
  // start 185.33 apart: 366, 551.33 and 736.67. Starts are rounded to the nearest pixel, hence 737
  // for the third; truncating would give 736.
  expect_rect(d.scale_presets[0], 366, 364, 177, 38);
  expect_rect(d.scale_presets[1], 551, 364, 177, 38);
  expect_rect(d.scale_presets[2], 737, 364, 177, 38);
  // Index 5 is the third column of the second row, at 364 + 38 + 8 = 410.
  expect_rect(d.scale_presets[5], 737, 410, 177, 38);
  expect_rect(d.window_presets[0], 366, 532, 177, 36);
  // The last two window presets have a row of their own, as wide as the three columns above: 270 +
  // 8 + 270 = 548.
  expect_rect(d.window_presets[3], 366, 572, 270, 36);
  expect_rect(d.window_presets[4], 644, 572, 270, 36);
  // in_box measures from the corner of the given box, whose top is at 474.
  EXPECT_EQ(l.in_box(d.window_box, 20, 36).y, 474 + 36);
}

TEST(SettingsLayout, LowWindowUsesTheCardScaleFloorAndMinimumSizes) {
  // 400 pixels high: (400 − 40) / 580 is below 0.7, so the card scale is 0.7.
  const auto l = settings_layout(1280, 400, 1.5);
  EXPECT_DOUBLE_EQ(l.c, 0.7);
  // 640 · 0.7 = 448 and 580 · 0.7 = 406. Centring would put the top at (400 - 406) / 2 = -3, so
  // the limit of 15 takes over.
  expect_rect(l.card, 416, 15, 448, 406);  // the card runs past the bottom edge, its top stays at 15
  expect_rect(l.tabs[1], 539, 27, 97, 34);  // 42·c is 29: the 34-pixel minimum
  // The button lies 520 below the card's top in the design, here 364, so 15 + 364 = 379. Its
  // height of 44 · 0.7 = 30.8 gives way to the minimum of 34.
  expect_rect(l.close, 556, 379, 168, 34);
  EXPECT_EQ(l.box_radius, 8);
  EXPECT_EQ(l.box_icon, 16);
  // Plain scaling would give 25.2 here, 22.4 for uninstall, 23.8 for the toggle and 33.6 for the
  // track button, so the larger numbers are minimum sizes. The bar has none in effect: 10 · 0.7 =
  // 7.
  EXPECT_EQ(l.profile.edit_name.h, 28);
  EXPECT_EQ(l.profile.uninstall.h, 26);
  EXPECT_EQ(l.sound.effects.toggle.h, 26);
  EXPECT_EQ(l.sound.effects.quieter.w, 26);
  EXPECT_EQ(l.sound.prev_track.w, 36);
  EXPECT_EQ(l.sound.effects.bar.h, 7);
  EXPECT_EQ(l.display.window_presets[0].h, 28);

  // A tall window at UI scale 0.8 keeps the card at 0.8.
  EXPECT_DOUBLE_EQ(settings_layout(1280, 2000, 0.8).c, 0.8);
}

// The fonts of the menus follow the UI scale and the card follows the card scale:
// at every preset the window holds, both are one, so boxes and buttons grow with
// their texts (the smallest preset window, 1024 x 600, holds 100 % and its card
// keeps its 0.966 of old).
TEST(SettingsLayout, TheCardGrowsWithTheTextAtEveryPreset) {
  for (const WindowSize w : {WindowSize{1280, 720}, WindowSize{1280, 860}, WindowSize{1600, 900},
                             WindowSize{1920, 1080}, WindowSize{2200, 1240}}) {
    for (const char* preset : {"auto", "100", "125", "150", "175", "200"}) {
      SCOPED_TRACE(testing::Message() << w.w << "x" << w.h << " " << preset);
      const double s = compute_ui_scale(w, preset, 1.0);
      // Equality means the window's height did not hold the card back further than the UI scale.
      // At 1280 x 720 the card can reach (720 - 40) / 580 = 1.17, so for the preset 200
      // compute_ui_scale must already return the reduced value.
      EXPECT_DOUBLE_EQ(settings_layout(w.w, w.h, s).c, s);
    }
  }
  // The height allows (600 - 40) / 580, which is below 1. This window is checked apart from the
  // loop because its card scale is compared with that quotient and not with the UI scale.
  EXPECT_NEAR(settings_layout(1024, 600, compute_ui_scale(WindowSize{1024, 600}, "200", 1.0)).c, 560.0 / 580.0,
              1e-9);
}

TEST(SettingsLayout, EveryControlStaysInsideItsBoxAndCard) {
  // The list mixes the design window, a small one, two large scales and a window 400 pixels high,
  // where the card sits at its floor of 0.7 and the minimum sizes could push controls out of their
  // boxes.
  for (const auto& [w, h, s] : std::vector<std::tuple<int, int, double>>{
           {1280, 860, 1.0}, {1024, 600, 1.0}, {2560, 1440, 2.0}, {1280, 400, 0.8}, {3840, 2160, 3.5}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h << " @" << s);
    const auto l = settings_layout(w, h, s);
    for (const auto& tab : l.tabs) EXPECT_TRUE(inside(tab, l.card));
    EXPECT_TRUE(inside(l.close, l.card));
    const auto& p = l.profile;
    for (const auto* r : {&p.edit_name, &p.password_visibility, &p.edit_password}) EXPECT_TRUE(inside(*r, p.account_box));
    // Stacked boxes may touch but not overlap, hence <=. The volume buttons and the bar further
    // down need a real gap, hence <.
    EXPECT_LE(bottom(p.account_box), p.stats_box.y);
    EXPECT_LE(bottom(p.stats_box), p.sign_out.y);
    EXPECT_LE(bottom(p.sign_out), p.uninstall.y);
    for (const auto* row : {&l.sound.effects, &l.sound.music}) {
      for (const auto* r : {&row->toggle, &row->quieter, &row->louder, &row->bar}) EXPECT_TRUE(inside(*r, row->box));
      EXPECT_LT(right(row->quieter), row->bar.x);
      EXPECT_LT(right(row->bar), row->louder.x);
    }
    for (const auto& r : l.sound.test_buttons) EXPECT_TRUE(inside(r, l.sound.tests_box));
    EXPECT_LT(right(l.sound.test_buttons[1]), l.sound.test_buttons[2].x);
    EXPECT_TRUE(inside(l.sound.track_pill, l.sound.music.box));
    EXPECT_TRUE(inside(l.sound.next_track, l.sound.music.box));
    for (const auto& r : l.display.scale_presets) EXPECT_TRUE(inside(r, l.display.scale_box));
    for (const auto& r : l.display.window_presets) EXPECT_TRUE(inside(r, l.display.window_box));
    EXPECT_TRUE(inside(l.display.fullscreen, l.display.fullscreen_box));
    EXPECT_LT(bottom(l.display.window_box), l.feedback_y);
  }
}

// The controls tab shares the band of the display tab's boxes (the other tabs
// keep every place of theirs): its rows, slots and switches stay inside their
// boxes and apart from each other at every window preset, the smallest window
// and each scale preset those hold.
TEST(SettingsLayout, ControlsTabFitsEveryWindow) {
  const auto l1 = settings_layout(1280, 860, 1.0);
  const auto& c1 = l1.controls;
  expect_rect(c1.keys_box, 350, 210, 580, 312);
  expect_rect(c1.devices[1], 504, 222, 130, 34);
  expect_rect(c1.restore, 684, 222, 230, 34);
  // The first index is the row, the second the column. Rows are 41 apart, so row 5 starts at 268 +
  // 5 · 41 = 473, and the third column ends at 788 + 126 = 914, level with the restore button.
  expect_rect(c1.slots[0][0], 520, 268, 126, 34);
  expect_rect(c1.slots[5][2], 788, 473, 126, 34);
  // The keys box ends at 210 + 312 = 522 and 10 pixels follow. This box ends at 618, which stays
  // clear of the feedback line at 635.
  expect_rect(c1.look_box, 350, 532, 580, 86);
  expect_rect(c1.reduce_motion, 810, 578, 105, 32);

  // The smallest window comes from the constants, so a change of the permitted minimum is tested
  // here without an edit.
  for (const WindowSize w : {WindowSize{1024, 600}, WindowSize{1280, 720}, WindowSize{1600, 900},
                             WindowSize{1920, 1080}, WindowSize{MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT}}) {
    for (const char* preset : {"auto", "100", "150", "200"}) {
      SCOPED_TRACE(testing::Message() << w.w << "x" << w.h << " " << preset);
      const auto l = settings_layout(w.w, w.h, compute_ui_scale(w, preset, 1.0));
      const auto& t = l.controls;
      for (std::size_t i = 0; i + 1 < l.tabs.size(); ++i) EXPECT_LT(right(l.tabs[i]), l.tabs[i + 1].x);
      EXPECT_LE(bottom(t.keys_box), t.look_box.y);
      EXPECT_LT(bottom(t.look_box), l.feedback_y);
      EXPECT_LT(right(t.devices[1]), t.restore.x);
      for (const auto* r : {&t.devices[0], &t.devices[1], &t.restore}) EXPECT_TRUE(inside(*r, t.keys_box));
      for (std::size_t row = 0; row < t.slots.size(); ++row) {
        for (const SDL_Rect& r : t.slots[row]) EXPECT_TRUE(inside(r, t.keys_box));
        EXPECT_LT(right(t.slots[row][0]), t.slots[row][1].x);
        EXPECT_LT(right(t.slots[row][1]), t.slots[row][2].x);
        // Row 0 has no slots above it and is measured against the restore button; later rows are
        // measured against the row before.
        const int above = row == 0 ? bottom(t.restore) : bottom(t.slots[row - 1][0]);
        EXPECT_LT(above, t.slots[row][0].y);
      }
      EXPECT_TRUE(inside(t.color_blind, t.look_box));
      EXPECT_TRUE(inside(t.reduce_motion, t.look_box));
      EXPECT_LT(bottom(t.color_blind), t.reduce_motion.y);
    }
  }
}

// ---- profile -------------------------------------------------------------------

TEST(SettingsProfile, PasswordIsMaskedWithAtMostSixteenBullets) {
  EXPECT_EQ(masked_password(""), "");
  EXPECT_EQ(masked_password("abc"), "•••");
  EXPECT_EQ(masked_password("äöü"), "•••");  // one bullet per character, not per byte
  std::string sixteen;
  // A bullet takes three bytes in UTF-8, so the expected text is appended piece by piece; the fill
  // constructor of std::string repeats a single char.
  for (int i = 0; i < 16; ++i) sixteen += "•";
  EXPECT_EQ(masked_password(std::string(20, 'x')), sixteen);
  EXPECT_EQ(masked_password(std::string(16, 'x')), sixteen);

  ProfileView view;
  view.password = "geheim";
  EXPECT_EQ(password_line(view, false), "Passwort: ••••••");
  EXPECT_EQ(password_line(view, true), "Passwort: geheim");
  // Caption and icon tell what a press will do, not what is shown now: a hidden password offers to
  // show it.
  EXPECT_EQ(visibility_caption(false), "Anzeigen");
  EXPECT_EQ(visibility_icon(false), "eye");
  EXPECT_EQ(visibility_caption(true), "Verbergen");
  EXPECT_EQ(visibility_icon(true), "eye-off");
}

TEST(SettingsProfile, ViewOfAnAccountAndOfNone) {
  // Without a record the name passed in is shown and the numbers start at 0.
  const auto none = profile_view(std::nullopt, "Gast");
  EXPECT_EQ(none.name, "Gast");
  EXPECT_EQ(none.password, "sqogxi");
  EXPECT_EQ(best_height_line(none), "Rekord-Höhe: 0.0 Blöcke");
  EXPECT_EQ(rounds_line(none), "Gespielte Runden: 0   |   Siege: 0");

  // The record's spelling wins over the name passed in, so "anna" becomes "Anna". The height is
  // shown with one decimal, 12.34 as 12.3.
  const auto anna = profile_view(AccountRecord{"Anna", "pw123", 12.34, 4500, 7, 2}, "anna");
  EXPECT_EQ(anna.name, "Anna");
  EXPECT_EQ(anna.password, "pw123");
  EXPECT_EQ(best_height_line(anna), "Rekord-Höhe: 12.3 Blöcke");
  EXPECT_EQ(total_score_line(anna), "Gesamtpunkte: 4500");
  EXPECT_EQ(rounds_line(anna), "Gespielte Runden: 7   |   Siege: 2");

  // A copy this installation cannot read shows the placeholder, masked like any password.
  EXPECT_EQ(profile_view(AccountRecord{"Anna", "", 0, 0, 0, 0}, "Anna").password, "sqogxi");
}

// ---- sound ---------------------------------------------------------------------

TEST(SettingsSound, VolumeStepsStayInRangeAndRoundToTwoDecimals) {
  struct Case {
    double from;
    int direction;
    double to;
  };
  // A step is 0.1 and the limits 0 and 1 apply after it: 2.5 - 0.1 = 2.4 becomes 1.0, and -0.3 +
  // 0.1 = -0.2 becomes 0.0. A stored value out of range is thus back in range after one press in
  // either direction.
  for (const Case& c : {Case{0.8, 1, 0.9}, Case{0.9, 1, 1.0}, Case{1.0, 1, 1.0}, Case{0.06, -1, 0.0},
                        Case{0.0, -1, 0.0}, Case{0.0, 1, 0.1}, Case{0.06, 1, 0.16}, Case{2.5, 1, 1.0},
                        Case{2.5, -1, 1.0}, Case{-0.3, 1, 0.0}}) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.direction);
    EXPECT_EQ(volume_step(c.from, c.direction), c.to);  // exactly the two-decimal value
  }
}

TEST(SettingsSound, PercentagesAreTruncatedAndZeroWhileOff) {
  EXPECT_EQ(volume_percent(0.8, true), 80);
  EXPECT_EQ(volume_percent(0.8, false), 0);
  // Bare truncation would show 28 here. A product a hair below a whole number has to count as that
  // number, while 6.6 further down must still be cut to 6.
  EXPECT_EQ(volume_percent(0.29, true), 29);   // 0.29 · 100 is 28.999... in binary
  EXPECT_EQ(volume_percent(0.57, true), 57);
  EXPECT_EQ(volume_percent(0.066, true), 6);   // truncated, not rounded
  EXPECT_EQ(whole_percent(1.15), 115);
  // Converting NaN to an integer is undefined in C++, so it has to be caught before the
  // conversion.
  EXPECT_EQ(whole_percent(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(volume_line(6), "Lautstärke: 6%");

  EXPECT_EQ(bar_fill_width(283, 0), 0);
  // 283 · 50 / 100 is 141.5, cut to 141.
  EXPECT_EQ(bar_fill_width(283, 50), 141);
  EXPECT_EQ(bar_fill_width(283, 250), 283);  // an unclamped 2.5 from the file stays inside the bar
  EXPECT_EQ(bar_fill_width(283, -20), 0);
}

TEST(SettingsSound, TrackTitleIsCutAfterThirtyCharacters) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
  ASSERT_EQ(thirty.size(), 30u);
  EXPECT_EQ(track_caption(thirty), thirty);
  // 31 characters is the shortest title that gets cut: 28 characters stay and three dots follow.
  EXPECT_EQ(track_caption(thirty + "5"), thirty.substr(0, 28) + "...");
  EXPECT_EQ(track_caption("Keine Musik"), "Keine Musik");
  // Characters, not bytes: 31 umlauts are cut to 28 of them.
  std::string umlauts;
  for (int i = 0; i < 31; ++i) umlauts += "ü";
  // An ü is two bytes in UTF-8, so 28 characters are 56 bytes. Counting bytes would keep 14
  // umlauts, and an odd byte limit would split one in half.
  EXPECT_EQ(track_caption(umlauts), umlauts.substr(0, 28 * 2) + "...");
  // 60 bytes but 30 characters, so the title stays whole; a limit in bytes would cut it.
  EXPECT_EQ(track_caption(umlauts.substr(0, 60)), umlauts.substr(0, 60));
}

// ---- display -------------------------------------------------------------------

TEST(SettingsDisplay, CaptionsAndFeedbackTexts) {
  EXPECT_EQ(auto_scale_caption(1.0), "Auto (100%)");
  EXPECT_EQ(auto_scale_caption(1.35), "Auto (135%)");
  // 1.15 · 100 falls just short of 115 in binary, and the caption still has to say 115.
  EXPECT_EQ(auto_scale_caption(1.15), "Auto (115%)");
  // The first argument is the scale in force, the second the one asked for. Equal values give the
  // plain line, with 149.99 truncated to 149. The next call has 680 / 580 = 1.172 in force, shown
  // as 117, and adds the note because 1.5 was asked for.
  EXPECT_EQ(current_scale_line(1.4999, 1.4999), "Skalierung für Buttons & Text (Aktuell: 149%):");
  // A window too small for the preset says so beside the figure it applies.
  EXPECT_EQ(current_scale_line(680.0 / 580.0, 1.5), "Aktuell: 117% (150% passt nicht ins Fenster):");
  EXPECT_EQ(monitor_line(1920, 1080), "Monitor: 1920 × 1080 Pixel (Nativ)");
  EXPECT_EQ(window_size_line(1280, 860), "Basis-Auflösung (Aktuell: 1280 × 860 Pixel):");
  EXPECT_EQ(SCALE_PRESETS[3].label, "150% (Groß)");
  EXPECT_EQ(WINDOW_PRESETS[4].feedback, "Automatische Fenstergröße gewählt!");
}

// The first argument is the state the caption was made for and picks caption and icon; the second
// is the display's present state and picks fill, border and text colour.
TEST(SettingsDisplay, FullscreenColoursFollowTheDisplayButNotTheCaption) {
  // F11 pressed while the screen is open: the state changed, the caption did not.
  const auto after_f11 = fullscreen_look(false, true);
  EXPECT_EQ(after_f11.caption, "Vollbild: AUS");
  EXPECT_EQ(after_f11.icon, "eye");
  EXPECT_EQ(after_f11.fill, (Rgb{235, 250, 242}));
  EXPECT_EQ(after_f11.border, SUCCESS_COLOR);
  EXPECT_EQ(after_f11.text, (Rgb{30, 115, 60}));

  const auto on = fullscreen_look(true, true);
  EXPECT_EQ(on.caption, "✓ Vollbild: AN");
  EXPECT_EQ(on.icon, "check");
  // The opposite mix: the caption was made while fullscreen was on, but the colours must already
  // be those of the off state.
  const auto off = fullscreen_look(true, false);
  EXPECT_EQ(off.fill, PANEL_BG);
  EXPECT_EQ(off.border, PANEL_BORDER);
  EXPECT_EQ(off.text, TEXT_COLOR);
}

}  // namespace
}  // namespace wt
