// Texts that meet the edge of their card: measured with the game's own fonts, every
// text of the battle HUD, the plate labels and the target badges stays inside its
// card or label at the window presets and the smallest window, with the longest
// name a player may have; the cards neither overlap nor leave the window.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "core/battle_layout.h"
#include "core/couch_layout.h"
#include "core/config.h"
#include "core/utf8.h"
#include "data/accounts.h"
#include "display/display_manager.h"
#include "render/battle_hud.h"
#include "render/fonts.h"
#include "render/image_ops.h"
#include "render/renderer.h"
#include "support/sdl_window.h"
#include "ui/layout.h"
#include "ui/lobby_layout.h"
#include "ui/menu_host.h"
#include "ui/widgets.h"

using namespace wt;

namespace {

// As many characters as a name keeps, of a wide letter.
const std::string LONGEST_NAME(MAX_USERNAME_LENGTH, 'W');

// The window presets and the smallest window.
constexpr WindowSize WINDOWS[] = {
    {1024, 600}, {1280, 720}, {1600, 900}, {1920, 1080}, {MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT}};
constexpr const char* PRESETS[] = {"auto", "100", "150", "200"};

bool ends_in_ellipsis(const std::string& s) {
  return s.size() >= ELLIPSIS.size() && s.compare(s.size() - ELLIPSIS.size(), ELLIPSIS.size(), ELLIPSIS) == 0;
}

Font test_font(int px, bool bold = false) { return Font::open(UI_FONT_FAMILIES, px, bold); }

}  // namespace

TEST(Ellipsize, CutsWholeCharactersAndEndsInTheMark) {
  test::TestWindow win;  // SDL_ttf up
  ASSERT_TRUE(win.ok());
  const Font font = test_font(15);
  const std::string text = "Höhe: 12.0  |  40 Steine (+11.0 Blöcke)";
  const int full = font.measure(text).w;
  EXPECT_EQ(ellipsize(font, text, full), text);

  for (int room : {full - 1, full / 2, font.measure("H…").w}) {
    SCOPED_TRACE(room);
    const std::string cut = ellipsize(font, text, room);
    EXPECT_TRUE(ends_in_ellipsis(cut)) << cut;
    EXPECT_LE(font.measure(cut).w, room);
    EXPECT_TRUE(utf8::is_valid(cut));
    const std::string head = cut.substr(0, cut.size() - ELLIPSIS.size());
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << cut;
    EXPECT_NE(head.back(), ' ');  // no blank left before the mark
  }
  EXPECT_EQ(ellipsize(font, text, font.measure(ELLIPSIS).w), std::string(ELLIPSIS));
  EXPECT_EQ(ellipsize(font, text, 1), "");
  // A cut next to an umlaut never splits it.
  const std::string umlauts = "ÄÖÜäöüÄÖÜäöü";
  for (int room = 1; room < font.measure(umlauts).w; room += 3) {
    EXPECT_TRUE(utf8::is_valid(ellipsize(font, umlauts, room)));
  }
}

// Words go to the next line whole; only the last line is cut, and no line is
// wider than its room.
TEST(WrapToLines, BreaksAtBlanksAndCutsOnlyTheLastLine) {
  test::TestWindow win;
  ASSERT_TRUE(win.ok());
  const Font font = test_font(15);
  const std::string text = "Keine sichere Verbindung zum Spielserver: sein Zertifikat ist abgelaufen.";
  const int full = font.measure(text).w;
  struct Case {
    int room;
    std::size_t max_lines;
    std::size_t lines;
    bool cut;
  };
  for (const Case c : {Case{full, 2, 1, false}, Case{full * 2 / 3, 2, 2, false}, Case{full / 3, 2, 2, true},
                       Case{full / 2, 1, 1, true}, Case{font.measure("Keine").w - 1, 3, 1, true}}) {
    SCOPED_TRACE(std::to_string(c.room) + " px, " + std::to_string(c.max_lines) + " lines");
    const std::vector<std::string> lines = wrap_to_lines(font, text, c.room, c.max_lines);
    ASSERT_EQ(lines.size(), c.lines);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(font.measure(line).w, c.room) << line;
      EXPECT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(ends_in_ellipsis(lines.back()), c.cut) << lines.back();
    if (!c.cut) {
      EXPECT_EQ(joined, text);
    }
  }
  EXPECT_TRUE(wrap_to_lines(font, "", full, 2).empty());
  EXPECT_TRUE(wrap_to_lines(font, text, full, 0).empty());
}

// The sign-in card and the lobby say in full why the game server failed its
// check: on two lines, the lobby's between its buttons; the sign-in card's
// wherever it has room for a second line (always at 100 %). Only the smallest
// window's cards are too narrow even for two lines, and cut the reason.
TEST(ServerRefusalFit, ACertificateRefusalReadsInFullOnTheSignInCardAndInTheLobby) {
  test::TestWindow win;
  ASSERT_TRUE(win.ok());
  const std::string refusal =
      "Keine sichere Verbindung zum Spielserver: sein Zertifikat stammt von keiner vertrauenswürdigen Stelle.";
  for (const WindowSize w : WINDOWS) {
    for (const char* preset : PRESETS) {
      const double s = compute_ui_scale(w, preset, 1.0);
      SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h) + " at " + std::to_string(s));
      const MenuFonts fonts = open_menu_fonts(s);
      const auto in_full = [&](const std::vector<std::string>& lines) {
        return w.w == MIN_WINDOW_WIDTH || (lines.size() <= 2 && !ends_in_ellipsis(lines.back()));
      };
      for (bool registering : {false, true}) {
        const AuthLayout l = auth_layout(registering, w.w, w.h, s);
        if (std::string_view(preset) == "100") {
          EXPECT_GT(l.status_second_y, 0);
        }
        if (l.status_second_y == 0) continue;
        EXPECT_LT(l.status_second_y, l.card.y + l.card.h);
        EXPECT_TRUE(in_full(wrap_to_lines(fonts.small, refusal, l.status_room, 2)));
      }
      const LobbyLayout lobby = lobby_layout(w.w, w.h, s);
      EXPECT_TRUE(in_full(wrap_to_lines(fonts.small, refusal, lobby.status_room, 2)));
      const int half_line = fonts.small.measure(refusal).h / 2;
      EXPECT_GE(lobby.status_y - lobby.status_line_gap / 2 - half_line, lobby.create.y + lobby.create.h);
      EXPECT_LE(lobby.status_y + lobby.status_line_gap / 2 + half_line, lobby.back.y);
      EXPECT_LE(lobby.status_room, lobby.card.w);
    }
  }
}

TEST(BattleHudFit, EveryTextStaysInItsCardAtEveryWindowAndScale) {
  test::TestWindow win;
  ASSERT_TRUE(win.ok());
  StateUpdate far_ahead;  // the longest status line: "+99.9 Blöcke" behind 999 pieces
  far_ahead.height = 99.9;
  far_ahead.blocks_count = 999;
  for (const WindowSize w : WINDOWS) {
    for (const char* preset : PRESETS) {
      const double s = compute_ui_scale(w, preset, 1.0);
      SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h) + " " + preset);
      TowerRenderer r(win.canvas(), [s] { return s; }, 1);
      const layout::BattleHudLayout l = layout::battle_hud_layout(w.w, s);

      EXPECT_GE(l.player_card.x, 0);
      EXPECT_LE(l.player_card.right() + l.panel.shadow.x, l.match_card.x);
      EXPECT_LE(l.match_card.right() + l.panel.shadow.x, l.opponent_card.x);
      EXPECT_LE(l.opponent_card.right() + l.panel.shadow.x, w.w);

      struct Line {
        const Font& font;
        std::string text;
        layout::Point at;
        int room;
        layout::Rect card;
      };
      const Line lines[] = {
          {r.font_bold, layout::battle_player_title(LONGEST_NAME), l.player_title, l.player_text_room, l.player_card},
          {r.font_main, layout::battle_player_line(99.9, 999, 0.0).text, l.player_line, l.player_text_room,
           l.player_card},
          {r.font_bold, layout::battle_opponent_title(LONGEST_NAME), l.opponent_title, l.opponent_text_room,
           l.opponent_card},
          {r.font_main, layout::battle_opponent_line(far_ahead, 0.0).text, l.opponent_line, l.opponent_text_room,
           l.opponent_card},
          {r.font_small, "Nächster:", l.next_label, l.next_text_room, l.match_card},
          {r.font_bold, layout::drop_timer_text(10.0).text, l.timer_text, l.timer_text_room, l.match_card},
      };
      for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        const std::string shown = ellipsize(line.font, line.text, line.room);
        EXPECT_TRUE(shown == line.text || ends_in_ellipsis(shown)) << shown;
        EXPECT_LE(line.at.x + line.font.measure(shown).w, line.card.right());
      }
      const std::string mode = ellipsize(r.font_small, layout::battle_mode_line(BattleMode::Race, 15.0),
                                         l.mode_text_room);
      const int half = r.font_small.measure(mode).w / 2;
      EXPECT_GE(l.mode_center.x - half, l.match_card.x);
      EXPECT_LE(l.mode_center.x + half, l.match_card.right());

      // The hold banner's title in its banner, and both below the cards, above
      // the band where the scene's labels go.
      const layout::BattleHoldBannerLayout b = layout::battle_hold_banner_layout(w.w, s);
      const std::string title = ellipsize(r.font_bold, "ACHTUNG: GEGNER HÄLT DAS ZIEL: 3.0s!", b.title_room);
      EXPECT_LE(b.title.x + r.font_bold.measure(title).w, b.banner.right());
      EXPECT_LE(l.match_card.bottom() + l.panel.shadow.y, b.banner.y);
      EXPECT_LE(b.banner.bottom() + b.shadow.y, layout::battle_labels_top(s));
    }
  }
}

TEST(BattleHudFit, SceneLabelsFitTheirPlateAndBadgeAndLeaveTheCards) {
  test::TestWindow win;
  ASSERT_TRUE(win.ok());
  for (const WindowSize w : WINDOWS) {
    const double s = compute_ui_scale(w, "auto", 1.0);
    SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h));
    TowerRenderer r(win.canvas(), [s] { return s; }, 1);
    const int plate_w = static_cast<int>(BASEPLATE_WIDTH * s);
    const std::string label = ellipsize(r.font_small, "GEGNER: " + utf8::to_upper(LONGEST_NAME),
                                        TowerRenderer::plate_label_room(plate_w, s));
    EXPECT_TRUE(ends_in_ellipsis(label));
    EXPECT_LT(r.font_small.measure(label).w, plate_w);

    // A goal line hidden behind the cards (window y 46, as a 15-block goal lies
    // at 1280 x 720) puts its badge below them and the hold banner.
    const int badge_h = static_cast<int>(32 * s);
    const int top = layout::target_badge_top(46, badge_h, layout::battle_labels_top(s));
    const layout::BattleHudLayout l = layout::battle_hud_layout(w.w, s);
    EXPECT_GE(top, l.match_card.bottom() + l.panel.shadow.y);
    // A line lower down keeps its badge centred on it.
    EXPECT_EQ(layout::target_badge_top(400, badge_h, layout::battle_labels_top(s)), 400 - badge_h / 2);
  }
}

// As drawn at 1280 x 720: the long names and the long status line leave no
// pixel between the cards, and the opponent title reads as cut.
class BattleHudDrawn : public test::WindowTest<1280, 720> {};

TEST_F(BattleHudDrawn, NothingSpillsPastTheCards) {
  const double s = compute_ui_scale(WindowSize{1280, 720}, "auto", 1.0);
  TowerRenderer r(win.canvas(), [s] { return s; }, 1);
  TowerPhysicsEngine engine;
  MultiplayerHudState hud;
  hud.player_name = LONGEST_NAME;
  hud.opponent_name = "Computer (Leicht)";
  StateUpdate ahead;
  ahead.height = 11.0;
  ahead.blocks_count = 24;
  hud.opp_data = ahead;
  win.canvas().clear(BG_COLOR);
  draw_multiplayer_hud(r, engine, hud);
  SurfacePtr frame = win.canvas().read_surface();
  ASSERT_TRUE(frame);

  const layout::BattleHudLayout l = layout::battle_hud_layout(1280, s);
  const auto background_only = [&](int x0, int x1) {
    for (int y = l.player_card.y; y < l.player_card.bottom(); ++y) {
      for (int x = x0; x < x1; ++x) {
        if (get_pixel(frame.get(), x, y) != Color(BG_COLOR)) return false;
      }
    }
    return true;
  };
  const int shadow = l.panel.shadow.x;
  EXPECT_TRUE(background_only(l.player_card.right() + shadow, l.match_card.x));
  EXPECT_TRUE(background_only(l.match_card.right() + shadow, l.opponent_card.x));
  EXPECT_TRUE(background_only(l.opponent_card.right() + shadow, 1280));
  EXPECT_EQ(layout::battle_opponent_title(hud.opponent_name), "GEGNER: Computer (Le…");
  EXPECT_TRUE(ends_in_ellipsis(ellipsize(r.font_main, layout::battle_opponent_line(ahead, 0.0).text,
                                         l.opponent_text_room)));
}

// The couch battle's HUD: both players' titles and lines in their cards, and in
// each half of the match card the next piece (an I piece, the widest, reaches two
// preview cubes either side of its centre) left of the countdown, which stays
// in its half, at every window preset and scale. (In the smallest window a half
// is narrower than a preview and its countdown together.)
TEST(CouchHudFit, EachPlayersTextsStayInTheirCardAndHalf) {
  test::TestWindow win;
  ASSERT_TRUE(win.ok());
  for (const WindowSize w : std::span(WINDOWS).first(4)) {
    for (const char* preset : PRESETS) {
      const double s = compute_ui_scale(w, preset, 1.0);
      SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h) + " " + preset);
      TowerRenderer r(win.canvas(), [s] { return s; }, 1);
      r._check_scale();
      const layout::CouchHudLayout l = layout::couch_hud_layout(w.w, s);
      const layout::BattleHudLayout& cards = l.cards;
      for (const bool left : {true, false}) {
        const layout::Rect& card = left ? cards.player_card : cards.opponent_card;
        const layout::Point title = left ? cards.player_title : cards.opponent_title;
        const layout::Point line = left ? cards.player_line : cards.opponent_line;
        const int room = left ? cards.player_text_room : cards.opponent_text_room;
        for (const auto& [font, text, at] :
             {std::tuple{&r.font_bold, layout::couch_player_title(LONGEST_NAME), title},
              std::tuple{&r.font_main, layout::couch_player_line(BattleMode::Race, 99.9, 999, 3, 0.0).text, line},
              std::tuple{&r.font_main, layout::couch_player_line(BattleMode::Survival, 99.9, 999, 3, 0.0).text, line}}) {
          SCOPED_TRACE(text);
          EXPECT_LE(at.x + font->measure(ellipsize(*font, text, room)).w, card.right());
        }
      }
      const int reach = 2 * r.cube_renderer.preview_size();
      const int half = cards.match_card.w / 2;
      for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int x0 = cards.match_card.x + static_cast<int>(i) * half;
        EXPECT_GE(l.preview_origin[i].x - reach, x0);
        EXPECT_LE(l.preview_origin[i].x + reach, l.timer_text[i].x);
        EXPECT_LE(l.timer_text[i].x + r.font_bold.measure(layout::couch_timer_text(15.0).text).w, x0 + half);
        EXPECT_GT(l.timer_bar[i].w, 0);
        EXPECT_LE(l.timer_bar[i].right(), x0 + half);
      }
    }
  }
}

// The lobby's tab for two players fits the bottom right corner at every window
// and scale: inside the card, clear of the back button and the status line, in
// line with the computer tab, and its caption is not squeezed in the face the
// lobby draws it with (the buttons' face, or the small one where that is too wide).
TEST(LobbyFit, TheCouchTabFitsItsCornerAtEveryWindowAndScale) {
  test::TestWindow win;
  ASSERT_TRUE(win.ok());
  for (const WindowSize w : WINDOWS) {
    for (const char* preset : PRESETS) {
      const double s = compute_ui_scale(w, preset, 1.0);
      SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h) + " " + preset);
      const LobbyLayout l = lobby_layout(w.w, w.h, s);
      const SDL_Rect& tab = l.couch_tab;
      EXPECT_GE(tab.x, l.back.x + l.back.w + 4);
      EXPECT_LE(tab.x + tab.w, l.card.x + l.card.w);
      EXPECT_LE(tab.y + tab.h, l.card.y + l.card.h);
      EXPECT_EQ(tab.x, l.computer_tab.x);
      EXPECT_GT(tab.y, l.status_y + 10);  // below the status line's text
      EXPECT_GE(tab.y, l.create.y + l.create.h);
      const Font btn = test_font(std::max(12, static_cast<int>(19 * s)), true);
      const Font small = test_font(std::max(10, static_cast<int>(15 * s)));
      const Font& face = corner_tab_fits(btn, "Zu zweit", tab) ? btn : small;
      const TextSize caption = face.measure("Zu zweit");
      EXPECT_EQ(layout_button_content(tab, true, true, caption).caption.w, caption.w) << "squeezed into " << tab.w;
    }
  }
}
