// The English captions in their buttons: measured with the game's menu fonts, no
// English caption of the menu screens is squeezed into its button (or cut in its
// box) at the UI scales 100, 150 and 200 % and in the smallest window. German is
// the source language the layouts were made for; English is the longer one here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/battle_layout.h"
#include "core/couch_layout.h"
#include "core/replay_layout.h"
#include "core/solo_replay.h"
#include "core/translation.h"
#include "display/controls.h"
#include "display/display_manager.h"
#include "render/fonts.h"
#include "render/hud.h"
#include "render/renderer.h"
#include "support/sdl_window.h"
#include "ui/auth.h"
#include "ui/layout.h"
#include "ui/lobby_layout.h"
#include "ui/lobby_rules.h"
#include "ui/menu_host.h"
#include "ui/settings_layout.h"
#include "ui/settings_model.h"
#include "ui/widgets.h"

using namespace wt;

namespace {

// Holds a reference to its font, not a copy, so a Caption must not outlive the MenuFonts or
// TowerRenderer it was built from. The tests build and check their captions inside one
// for_each_case callback for that reason.
struct Caption {
  // Doubles as the lookup key for tr() and as the text whose width is the yardstick for the
  // English one, so it has to match the msgid in po/en.po letter for letter.
  const char* german;  // the source text, shown through tr()
  SDL_Rect button;
  const Font& font;
  bool icon;
};

// The smallest window, the screenshots' window, and windows large enough for
// each of the three presets.
struct Case {
  WindowSize window;
  const char* preset;
};
// Scale and window size change together here, so a failure at "200" concerns the 2560x1440 layout
// and not a small window at that preset. The first entry has the least room.
constexpr Case CASES[] = {
    {{MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT}, "100"}, {{1280, 860}, "100"}, {{1920, 1080}, "150"}, {{2560, 1440}, "200"}};

// Switches the whole process to the English catalogue for the length of one test. The static
// helpers below rely on English being the current language when they are called, and leave it so.
class EnglishFit : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp early, and GoogleTest then skips the test body but still runs
  // TearDown, so the language is reset in that case too.
  void SetUp() override {
    ASSERT_TRUE(win.ok());
    // The catalogue is read from the source tree, so the test environment has to set this
    // variable; without it the tests fail instead of being skipped.
    const char* source = std::getenv("WT_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/po/en.po", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CatalogueParse parsed = parse_po(text.str());
    ASSERT_EQ(parsed.error, "");
    // The entries are moved out, so parsed.error has to be checked before this line and parsed is
    // not used after it. The catalogue is installed before the language changes, so that English
    // never applies without its entries.
    set_english_catalogue(std::move(parsed.entries));
    set_language(Language::English);
  }
  // Language and catalogue are global state; leaving them set would give English texts to other
  // tests run later in the same process.
  void TearDown() override {
    set_language(Language::German);
    set_english_catalogue({});
  }

  // Every caption keeps its own width inside its button, or, where its German
  // source is squeezed already (a narrow corner), is no wider than that.
  static void expect_fit(const std::vector<Caption>& captions) {
    for (const Caption& c : captions) {
      // Relies on English being current. The German width two lines below needs no language
      // switch, because the source text is measured directly.
      const std::string text = tr(c.german);
      const TextSize size = c.font.measure(text);
      const int german_w = c.font.measure(c.german).w;
      // The layout gets the caption's natural size and returns the rectangle it is given in the
      // button; a smaller width there means the caption is squeezed.
      const int shown = layout_button_content(c.button, c.icon, true, size).caption.w;
      // Example: an English caption of 120 px shown at 100 px passes if the German one measures
      // 130 px, and fails if it measures 110 px. At its full 120 px it passes whatever the German
      // width.
      EXPECT_TRUE(shown == size.w || size.w <= german_w)
          << "\"" << text << "\" (" << size.w << " px) is squeezed to " << shown << " px, \"" << c.german << "\" is "
          << german_w << " px";
    }
  }

  // A text made by `text` from x that must end at right, or where its German
  // form is cut already, be no longer than that.
  static void expect_within(const Font& font, const std::function<std::string()>& text, int x, int right) {
    // The text comes as a callback because it has to be built once in each language; a ready-made
    // string would be English both times. English is set again before the check, so a failure does
    // not leave German behind for the next caption.
    const std::string english = text();
    set_language(Language::German);
    const std::string german = text();
    set_language(Language::English);
    // The limit is the farther of the box's edge and the end of the German text. With x = 100 and
    // right = 400, an English text of 320 px ends at 420: it passes beside a German one of 330 px
    // (430) and fails beside one of 310 px (410).
    EXPECT_LE(x + font.measure(english).w, std::max(right, x + font.measure(german).w))
        << "\"" << english << "\" runs past its box (\"" << german << "\" does not)";
  }

  // Runs check for every case with its UI scale and the menu fonts of that scale.
  static void for_each_case(const std::function<void(const Case&, double, const MenuFonts&)>& check) {
    for (const Case& c : CASES) {
      const double s = compute_ui_scale(c.window, c.preset, 1.0);
      SCOPED_TRACE(std::to_string(c.window.w) + "x" + std::to_string(c.window.h) + " at " + std::to_string(s));
      // The fonts are a temporary that lives until check returns. A callback may keep references
      // to them in its captions, but must not store those references anywhere outside itself.
      check(c, s, open_menu_fonts(s));
    }
  }

  test::TestWindow win;
};

}  // namespace

TEST_F(EnglishFit, MainMenuSignInAndDialogs) {
  for_each_case([&](const Case& c, double s, const MenuFonts& f) {
    const MainMenuLayout m = main_menu_layout(c.window.w, c.window.h, s);
    // The order has to follow m.buttons, since the loop below pairs entry and button by index.
    const char* entries[] = {"Solo Turmbau", "Online Multiplayer", "Bestenliste", "Profil & Einstellungen",
                             "Spiel Beenden"};
    std::vector<Caption> captions;
    for (std::size_t i = 0; i < 5; ++i) captions.push_back({entries[i], m.buttons[i], f.btn, true});
    // The layout is computed anew for each form, so each caption is measured against the
    // rectangles of the form it appears in.
    for (bool registering : {false, true}) {
      const AuthLayout a = auth_layout(registering, c.window.w, c.window.h, s);
      captions.push_back({registering ? "Account erstellen" : "Einloggen", a.submit, f.btn, true});
      captions.push_back({registering ? "Bereits registriert? Zum Login" : "Neuen Account erstellen", a.switch_button,
                          f.small, false});
      // data() passes the pointer without the length, so these constants have to be
      // null-terminated where their view ends.
      for (std::string_view subtitle : {AUTH_SUBTITLE, AUTH_LOCAL_ONLY}) {
        // The bounds are the card's outer edges, without padding: the line may fill the card's
        // width but not leave it.
        expect_within(
            f.small, [&] { return std::string(tr(subtitle.data())); }, a.card.x, a.card.x + a.card.w);
      }
    }
    const InputDialogLayout in = input_dialog_layout(c.window.w, c.window.h, s);
    captions.push_back({"OK", in.ok, f.btn, true});
    captions.push_back({"Abbrechen", in.cancel, f.btn, true});
    const ConfirmDialogLayout confirm = confirm_dialog_layout(c.window.w, c.window.h, s);
    captions.push_back({"Abbrechen", confirm.cancel, f.btn, true});
    captions.push_back({"Halten (2s)", confirm.hold, f.btn, true});
    for (const char* line : {"Dein Account & Highscores bleiben sicher in der Cloud gespeichert.",
                             "Zum Bestätigen den roten Button 2 Sekunden gedrückt halten."}) {
      expect_within(
          f.small, [&] { return std::string(tr(line)); }, confirm.card.x, confirm.card.x + confirm.card.w);
    }
    const LeaderboardLayout board = leaderboard_layout(c.window.w, c.window.h, s);
    captions.push_back({"Schließen", board.close, f.btn, true});
    captions.push_back({"Solo", board.solo_tab, f.btn, true});
    captions.push_back({"Duell-Wertung", board.ratings_tab, f.btn, true});
    for (const char* line : {"Duell-Wertungen gibt es nur mit einem Spielserver.",
                             "Noch keine gewerteten Duelle. Spiel ein schnelles Spiel!"}) {
      expect_within(
          f.main, [&] { return std::string(tr(line)); }, board.card.x, board.card.x + board.card.w);
    }
    expect_fit(captions);
  });
}

TEST_F(EnglishFit, SettingsTabsAndBoxes) {
  for_each_case([&](const Case& c, double s, const MenuFonts& f) {
    const SettingsLayout l = settings_layout(c.window.w, c.window.h, s);
    const ProfileTabLayout& p = l.profile;
    const SoundTabLayout& so = l.sound;
    const DisplayTabLayout& d = l.display;
    // A button that changes its caption with its state is listed once per caption, as with
    // "Anzeigen" and "Verbergen" or the two fullscreen texts, because either may be the wider one.
    std::vector<Caption> captions{
        {"Profil", l.tabs[0], f.btn, true},
        {"Sound", l.tabs[1], f.btn, true},
        {"Anzeige", l.tabs[2], f.btn, true},
        {"Schließen", l.close, f.btn, true},
        {"Ändern", p.edit_name, f.small, true},
        {"Anzeigen", p.password_visibility, f.small, true},
        {"Verbergen", p.password_visibility, f.small, true},
        {"Ändern", p.edit_password, f.small, true},
        {"Account wechseln / abmelden", p.sign_out, f.btn, true},
        {"Spiel deinstallieren...", p.uninstall, f.small, true},
        {"Deutsch", p.languages[0], f.small, false},
        {"English", p.languages[1], f.small, false},
        {"Aktiv", so.effects.toggle, f.small, true},
        {"Stumm", so.music.toggle, f.small, true},
        {"Jelly Plop", so.test_buttons[0], f.small, false},
        {"✓ Vollbild: AN", d.fullscreen, f.small, true},
        {"Vollbild: AUS", d.fullscreen, f.small, true},
        {"Auto (Desktop)", d.window_presets[4], f.small, true},
    };
    // SCALE_PRESETS and d.scale_presets run in parallel, so one index gives both the caption and
    // its button.
    for (std::size_t i = 1; i < SCALE_PRESETS.size(); ++i) {
      captions.push_back({SCALE_PRESETS[i].caption.data(), d.scale_presets[i], f.small, false});
    }
    expect_fit(captions);
    // Box titles and lines, each up to the button beside it or the box's edge.
    const int pad = static_cast<int>(16 * l.c);
    // The inner right edge, for lines with no button beside them. With l.c = 1.5 the padding is
    // 24, so a box at x = 100 that is 400 wide gives 476.
    const auto right = [pad](const SDL_Rect& box) { return box.x + box.w - pad; };
    // Only the x of in_box matters in these calls, as the check is horizontal. The offsets have to
    // match where the screen draws the line, or the check measures from the wrong start.
    expect_within(
        f.btn, [&] { return std::string(tr("Sound-Effekte (SFX)")); }, l.in_box(so.effects.box, 46, 14).x,
        so.effects.toggle.x);
    expect_within(
        f.btn, [&] { return std::string(tr("Hintergrundmusik")); }, l.in_box(so.music.box, 46, 14).x,
        so.music.toggle.x);
    expect_within(
        f.btn, [&] { return std::string(tr("Vollbildmodus (F11)")); }, l.in_box(d.fullscreen_box, 48, 14).x,
        d.fullscreen.x);
    expect_within(
        f.btn, [&] { return std::string(tr("GUI- & Elementgröße (Skalierung)")); }, l.in_box(d.scale_box, 48, 14).x,
        right(d.scale_box));
    expect_within(
        f.btn, [&] { return std::string(tr("Fenstergröße (Fenstermodus)")); }, l.in_box(d.window_box, 46, 12).x,
        right(d.window_box));
    // The arguments stay at 2.0 in all cases, so the same wording is measured at each scale while
    // the font and the box change.
    expect_within(
        f.small, [&] { return std::string(current_scale_line(2.0, 2.0)); }, l.in_box(d.scale_box, 20, 42).x,
        right(d.scale_box));
    expect_within(
        f.small, [&] { return std::string(monitor_line(3840, 2160)); }, l.in_box(d.fullscreen_box, 20, 44).x,
        d.fullscreen.x);
    // Values with many digits make the two statistics lines long; small ones would let a line pass
    // that overflows for a busy player.
    ProfileView view;
    view.best_height = 99.9;
    view.total_score = 99999;
    view.games_played = 999;
    view.wins = 999;
    // The statistics share their box with the language buttons, so the text has to stop at the
    // first button and not at the box's edge.
    const int stats_end = p.languages[0].x;
    expect_within(
        f.main, [&] { return std::string(best_height_line(view)); }, l.in_box(p.stats_box, 20, 16).x, stats_end);
    expect_within(
        f.small, [&] { return std::string(rounds_line(view)); }, l.in_box(p.stats_box, 20, 82).x, stats_end);
  });
}

TEST_F(EnglishFit, LobbyAndWaitingRoom) {
  for_each_case([&](const Case& c, double s, const MenuFonts& f) {
    const LobbyLayout l = lobby_layout(c.window.w, c.window.h, s);
    const WaitingRoomLayout w = waiting_room_layout(c.window.w, c.window.h, s);
    // l.create appears with three captions, one for each kind of game it starts, and w.ready with
    // one before and one after reporting ready; each has to fit the same rectangle.
    expect_fit({
        {"Raum erstellen", l.host_tab, f.btn, true},
        {"Raum beitreten", l.join_tab, f.btn, true},
        {"Computer", l.computer_tab, f.btn, true},
        {"Schnelles Spiel", l.quick_tab, f.small, true},
        {"Modus: Race", l.mode, f.btn, true},
        {"50 Blöcke (Max)", l.maximum, f.small, false},
        {"Server erstellen & Raum-Code generieren", l.create, f.btn, true},
        {"Gegen den Computer spielen", l.create, f.btn, true},
        {"Gegner suchen", l.create, f.btn, true},
        {"Einfügen", l.paste, f.small, true},
        {"Dem Raum beitreten", l.join, f.btn, true},
        {"Zurück zum Hauptmenü", l.back, f.btn, true},
        {"Abbrechen", w.cancel, f.btn, true},
        {"Bereit Melden!", w.ready, f.btn, true},
        {"Bereit! (Warten...)", w.ready, f.btn, true},
    });
    // Captions built from a template: the longest of each.
    for (const std::string& text : {trf("Stärke: {strength}", {tr("Mittel")}), trf("Drop-Zeit: {seconds}s", {"15"}),
                                    trf("Modus: {mode}", {"Survival"})}) {
      // These texts are already filled in, so there is no German source to compare with. The check
      // is therefore stricter than expect_fit: the caption must keep its full width in the mode
      // button.
      const TextSize size = f.btn.measure(text);
      EXPECT_EQ(layout_button_content(l.mode, true, true, size).caption.w, size.w) << text;
    }
    expect_within(
        f.small, [&] { return std::string(tr("Spieleinstellungen (Vom Host festgelegt):")); }, w.hint_x,
        w.card.x + w.card.w);
  });
}

// The battle HUD's lines in their cards: an English line is cut only where its
// German source is cut too.
TEST_F(EnglishFit, BattleHudLines) {
  StateUpdate far_ahead;
  far_ahead.height = 99.9;
  far_ahead.blocks_count = 999;
  for_each_case([&](const Case& c, double s, const MenuFonts&) {
    // The HUD is measured with the renderer's own fonts, which is why the MenuFonts argument goes
    // unused. A new renderer is made for each case, with that case's scale.
    TowerRenderer r(win.canvas(), [s] { return s; }, 1);
    const layout::BattleHudLayout l = layout::battle_hud_layout(c.window.w, s);
    // Looser than expect_within: once the German line is too wide, the English one may be of any
    // length. With 200 px of room, an English line of 230 px passes beside a German one of 210 px,
    // but fails beside one of exactly 200 px.
    const auto fits = [](const Font& font, const std::function<std::string()>& text, int room) {
      const std::string english = text();
      set_language(Language::German);
      const std::string german = text();
      set_language(Language::English);
      EXPECT_TRUE(font.measure(english).w <= room || font.measure(german).w > room)
          << "\"" << english << "\" is cut in " << room << " px, \"" << german << "\" is not";
    };
    // Long numbers can push the German line past its room and so excuse the English one. Short
    // numbers test the same line where the German is more likely to fit and the excuse to fall
    // away.
    StateUpdate usual;  // a tower early in a game
    usual.height = 3.0;
    usual.blocks_count = 2;
    // The first pair gives the long form of both lines and the second a short one, for the same
    // reason as the two opponent states.
    for (const auto& [height, pieces] : {std::pair{99.9, 999}, std::pair{9.0, 4}}) {
      fits(r.font_main, [&] { return layout::battle_player_line(height, pieces, 0.0).text; }, l.player_text_room);
      fits(r.font_main, [&] { return layout::couch_player_line(BattleMode::Survival, height, pieces, 3, 0.0).text; },
           l.opponent_text_room);
    }
    for (const StateUpdate& o : {far_ahead, usual}) {
      fits(r.font_main, [&] { return layout::battle_opponent_line(o, 9.0).text; }, l.opponent_text_room);
    }
    fits(r.font_bold, [] { return layout::battle_player_title("Computer (Mittel)"); }, l.player_text_room);
    fits(r.font_small, [] { return std::string(tr("Nächster:")); }, l.next_text_room);
    fits(r.font_bold, [] { return layout::drop_timer_text(10.0).text; }, l.timer_text_room);
    fits(r.font_small, [] { return layout::battle_mode_line(BattleMode::Race, 15.0); }, l.mode_text_room);
  });
}

// The controls tab: its buttons, the longest key names in a key's button, and
// the action names and switch titles up to the buttons beside them.
TEST_F(EnglishFit, ControlsTab) {
  for_each_case([&](const Case& c, double s, const MenuFonts& f) {
    const SettingsLayout l = settings_layout(c.window.w, c.window.h, s);
    const ControlsTabLayout& t = l.controls;
    std::vector<Caption> captions{
        {"Steuerung", l.tabs[3], f.btn, true},          {"Tastatur", t.devices[0], f.small, false},
        {"Gamepad", t.devices[1], f.small, false},      {"Standard wiederherstellen", t.restore, f.small, false},
        {"An", t.color_blind, f.small, false},          {"Aus", t.reduce_motion, f.small, false},
    };
    // These are German source names that go through tr() like the other captions. They are
    // measured against the first slot alone, so this stands for the other slots only while those
    // are at least as wide.
    for (const char* key : {"Enter (Ziffernblock)", "Umschalt rechts", "Strg rechts", "Rücktaste", "Taste drücken…",
                            "Knopf drücken…", "Kreuz →"}) {
      captions.push_back({key, t.slots[0][0], f.small, false});
    }
    expect_fit(captions);
    const int label_x = l.in_box(t.keys_box, 20, 0).x;
    // Rows of t.slots follow the order of PLAY_ACTIONS. A label has to end a scaled 8 units before
    // its row's first key button, so the two do not touch.
    for (std::size_t row = 0; row < PLAY_ACTION_COUNT; ++row) {
      expect_within(
          f.small, [&] { return std::string(action_label(PLAY_ACTIONS[row])); }, label_x,
          t.slots[row][0].x - scaled(8, l.c));
    }
    for (const auto& [title, toggle] : {std::pair{"Farbenblind-Modus", t.color_blind},
                                        std::pair{"Bewegung reduzieren", t.reduce_motion}}) {
      expect_within(
          f.btn, [&] { return std::string(tr(title)); }, l.in_box(t.look_box, 48, 0).x, toggle.x - scaled(8, l.c));
    }
  });
}

// The help bar in English names the player's own keys in English, and the
// couch battle's help bar and its pad hints fit where their German does.
TEST_F(EnglishFit, HelpBarsAndCouchLobbyTab) {
  // With the standard keys, the text assembled from the bindings has to equal the translated
  // constant, so a change to either one needs the same change in the other.
  EXPECT_EQ(help_bar_text(KeyBindings::standard()), tr(layout::HELP_BAR_TEXT.data()));
  KeyBindings mine = KeyBindings::standard();
  // Both changes replace the key in slot 0. They are asserted because a refused binding would make
  // the comparison below fail for a misleading reason.
  ASSERT_TRUE(rebind(mine, InputDevice::Keyboard, PlayAction::MoveLeft, 0, SDLK_RSHIFT).ok);
  ASSERT_TRUE(rebind(mine, InputDevice::Keyboard, PlayAction::Drop, 0, SDLK_RETURN).ok);
  EXPECT_EQ(help_bar_text(mine), "[MOUSE/RIGHT SHIFT/→] Move  |  [RIGHT CLICK/WHEEL/R] Turn  |  [ENTER/CLICK] Drop");
  for_each_case([&](const Case& c, double s, const MenuFonts& f) {
    TowerRenderer r(win.canvas(), [s] { return s; }, 1);
    const layout::HelpBarLayout bar = layout::help_bar_layout(c.window.w, c.window.h, s);
    // Starting at x = 0 with max_text_width as the right edge turns expect_within into a plain
    // comparison of widths.
    for (const std::string_view text : {layout::HELP_BAR_TEXT, layout::COUCH_HELP_TEXT}) {
      expect_within(
          r.font_small, [&] { return std::string(tr(text.data())); }, 0, bar.max_text_width);
    }
    const LobbyLayout l = lobby_layout(c.window.w, c.window.h, s);
    expect_fit({{"Zu zweit", l.couch_tab, f.small, true}, {"Zu zweit spielen", l.create, f.btn, true}});
    // The hint depends on how many pads are connected, so it is checked for 0, 1 and 2. It is
    // built inside the callback to come out in both languages.
    for (std::size_t pads = 0; pads < 3; ++pads) {
      expect_within(
          f.small, [&] { return couch_input_hint(pads); }, l.card.x, l.card.x + l.card.w);
    }
  });
}

// The replay screen's captioned buttons and the halves of its longest message.
TEST_F(EnglishFit, ReplayScreen) {
  for_each_case([&](const Case& c, double s, const MenuFonts&) {
    TowerRenderer r(win.canvas(), [s] { return s; }, 1);
    const layout::ReplayLayout l = layout::replay_layout(c.window.w, c.window.h, s);
    // l.buttons is indexed by the enum's value, so the order of ReplayControl and that of the
    // layout's buttons have to agree.
    const auto button = [&l](layout::ReplayControl control) {
      return to_sdl(l.buttons[static_cast<std::size_t>(control)]);
    };
    expect_fit({{"Pfad", button(layout::ReplayControl::CopyPath), r.font_small, true},
                {"Teilen", button(layout::ReplayControl::Share), r.font_small, true}});
    const std::string_view message = REPLAY_DIFFERS_MESSAGE;
    for (const bool first : {true, false}) {
      expect_within(
          r.font_bold,
          [&] {
            // Translated inside the callback, so each language is split at its own full stop and
            // English halves are compared with German halves.
            const std::string text = tr(message.data());
            // For "One. Two" cut is 3: the first half is substr(0, 4), "One." with its stop, and
            // the second substr(5), "Two". Source and translation both need a ". ", since npos + 1
            // wraps to 0 and would make the first half empty.
            const std::size_t cut = text.find(". ");
            return first ? text.substr(0, cut + 1) : text.substr(cut + 2);
          },
          0, l.max_text_width);
    }
  });
}
